// Mapping the pages of a large block at once before it is written. The contacts of a log fill
// tens of megabytes of fresh memory on every load, and a page faulted in one at a time costs, on
// a virtual machine, about as much as writing the contacts into it: one request for the whole
// block takes a quarter off the loading of the log, and huge pages (where the system gives them)
// a quarter more: a 2 MB page is one mapping where 512 small ones were.
#pragma once

#include <cstddef>

// Asks the system to map the whole pages of [data, data + bytes) writable now, in huge pages
// where it can. Nothing (and no error) where the system has no such request; the memory is the
// same either way.
void PrefaultForWriting(const void* data, size_t bytes);
