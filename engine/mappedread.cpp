#include "engine/mappedread.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>

namespace {

// Mappings reserve room for growth, so that a file written while open is seldom remapped.
constexpr int64_t kMinReserve = 64LL << 20;

// A bus error during a copy from a mapping jumps back into CopyFromMapping; any other goes to the
// handler that was there before.
// Volatile: the stores around the copy must not be merged away.
thread_local sigjmp_buf* volatile t_copyJump = nullptr;
struct sigaction g_previousBusHandler;
bool g_busHandlerInstalled = false;

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (t_copyJump != nullptr) siglongjmp(*t_copyJump, 1);
  if (g_previousBusHandler.sa_flags & SA_SIGINFO) {
    g_previousBusHandler.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previousBusHandler.sa_handler == SIG_IGN) return;
  if (g_previousBusHandler.sa_handler != SIG_DFL) {
    g_previousBusHandler.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

bool InstallBusHandler() {
  if (g_busHandlerInstalled) return true;
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  // No deferral: the jump back leaves the handler without restoring the signal mask.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &g_previousBusHandler) != 0) return false;
  g_busHandlerInstalled = true;
  return true;
}

int64_t Reserve(int64_t need) {
  int64_t size = kMinReserve;
  while (size < need * 2) size *= 2;
  return size;
}

}  // namespace

bool MapFile(FileMapping& m, int fd, int64_t need) {
  UnmapFile(m);
  struct stat st;
  if (!InstallBusHandler() || ::fstat(fd, &st) != 0) {
    m.Refused = true;
    return false;
  }
  const int64_t length = Reserve(need > st.st_size ? need : st.st_size);
  void* base = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    m.Refused = true;
    return false;
  }
  m.Base = static_cast<const uint8_t*>(base);
  m.Length = length;
  m.FileSize = st.st_size;
  return true;
}

void UnmapFile(FileMapping& m) {
  if (m.Base != nullptr) ::munmap(const_cast<uint8_t*>(m.Base), static_cast<size_t>(m.Length));
  m.Base = nullptr;
  m.Length = 0;
  m.FileSize = -1;
}

bool CopyFromMapping(const FileMapping& m, int64_t offset, uint32_t length, void* out) {
  const int64_t end = offset + length;
  if (m.Base == nullptr || offset < 0 || end > m.FileSize || end > m.Length) return false;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    t_copyJump = nullptr;
    return false;
  }
  t_copyJump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, m.Base + offset, length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copyJump = nullptr;
  return true;
}
