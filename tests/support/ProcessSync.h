#pragma once
// Makes races between processes certain instead of lucky: a child stops at a chosen point until
// the test lets it go, and the test can see when another process waits on a file lock.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace tilewerk {

// A child process of the test, killed and reaped on every way out of the test: a failed ASSERT
// returns early, and a forked child left waiting on a pipe keeps the test's output open, so that
// ctest would wait for it without end.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() { Kill(); }
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      Kill();
      pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
  }

  pid_t Pid() const { return pid_; }
  // Waits for the end; the wait status (-1 when there is no child to wait for).
  int Wait() {
    int status = -1;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) != pid_) status = -1;
    pid_ = -1;
    return status;
  }
  // Whether the child has ended, its wait status then in status; never waits.
  bool Ended(int& status) {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// fork() for a test: in the child (Pid() 0 there, never reaped) the kernel ends it when the test
// process dies, even by ctest's timeout; in the test the guard above. Throws when fork fails.
inline ChildProcess ForkChild() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(93);  // the test died before the line above
    return ChildProcess(0);
  }
  return ChildProcess(pid);
}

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

// Waits until the child blocks on a file lock (true) or ends (false, its wait status in status).
inline bool BlocksOnLockOrEnds(ChildProcess& child, int& status,
                               std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (child.Ended(status)) return false;
    if (WaitsOnFileLock(child.Pid())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  throw std::runtime_error("the process neither waited nor ended");
}

}  // namespace tilewerk
