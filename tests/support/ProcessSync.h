#pragma once
// Makes races between processes certain instead of lucky: a child stops at a chosen point until
// the test lets it go, and the test can see when another process waits on a file lock.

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

// True when /proc/locks shows pid waiting for a flock ("->" marks a blocked request).
inline bool WaitsOnFileLock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, mode, owner;
    fields >> number >> arrow >> kind >> advisory >> mode >> owner;
    if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(pid)) return true;
  }
  return false;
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
