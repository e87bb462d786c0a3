// Mapping the pages of a large block at once before it is written. The contacts of a log fill
// tens of megabytes of fresh memory on every load, and a page faulted in one at a time costs, on
// a virtual machine, about as much as writing the contacts into it: one request for the whole
// block takes a quarter off the loading of the log.
#pragma once

#include <cstddef>

// Asks the system to map the whole pages of [data, data + bytes) writable now. Nothing (and no
// error) where the system has no such request; the memory is the same either way.
void PrefaultForWriting(const void* data, size_t bytes);
