#pragma once
// Makes races between processes certain instead of lucky: a child stops at a chosen point until
// the test lets it go, and the test can see when another process waits on a file lock.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tilewerk {

// Two pipes between the test and a forked child: the child says it has arrived, the test says go.
class Gate {
 public:
  Gate() {
    if (::pipe(arrived_) != 0 || ::pipe(go_) != 0) throw std::runtime_error("pipe");
  }
  ~Gate() {
    for (int fd : {arrived_[0], arrived_[1], go_[0], go_[1]}) ::close(fd);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // In the child: tells the test it has arrived and waits for the go.
  void ArriveAndWait() {
    char byte = 1;
    if (::write(arrived_[1], &byte, 1) != 1) _exit(90);
    if (::read(go_[0], &byte, 1) != 1) _exit(91);
  }
  // In the test: false when the child ended without arriving.
  bool AwaitArrival() {
    ::close(arrived_[1]);
    arrived_[1] = -1;
    char byte;
    return ::read(arrived_[0], &byte, 1) == 1;
  }
  void Open() {
    char byte = 1;
    if (::write(go_[1], &byte, 1) != 1) throw std::runtime_error("gate");
  }

 private:
  int arrived_[2];
  int go_[2];
};

// True when /proc/locks shows pid waiting for a file lock ("->" marks a blocked request). A
// request of an open file description (the save lock's) names no process there, but the process
// then sleeps in the kernel's lock wait.
inline bool WaitsOnFileLock(pid_t pid) {
  std::string sleepsIn;
  std::ifstream(("/proc/" + std::to_string(pid) + "/wchan").c_str()) >> sleepsIn;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, mode, owner;
    fields >> number >> arrow >> kind >> advisory >> mode >> owner;
    if (arrow != "->") continue;
    if (owner == std::to_string(pid)) return true;
    if (kind == "OFDLCK" && (sleepsIn.find("setlk") != std::string::npos || sleepsIn.find("lock") != std::string::npos))
      return true;
  }
  return false;
}

// Takes the save lock of folder as another program taking part in it does: a classic fcntl lock
// on the first byte of tilewerk.lock (made here when missing), waiting while it is held. -1 when
// it could not be taken; closing the descriptor lets go.
inline int LockLikeAnotherProgram(const std::string& folder) {
  int fd = ::open((folder + "/tilewerk.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  if (::fcntl(fd, F_SETLKW, &range) == 0) return fd;
  ::close(fd);
  return -1;
}

// Waits until pid blocks on a file lock (true) or ends (false, its wait status in status).
inline bool BlocksOnLockOrEnds(pid_t pid, int& status, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    if (WaitsOnFileLock(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  throw std::runtime_error("the process neither waited nor ended");
}

}  // namespace tilewerk
