/*
 * Starts a program through two forks: the first child opens a session, forks again and exits, and
 * the grandchild becomes the program. The caller reaps the first child, then reads a close-on-exec
 * pipe that carries the errno of a failed exec.
 */
#include "platform/spawn_detached.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace orvel {
namespace {

constexpr int kFallbackMaxFd = 4096;

// Between fork and exec only async-signal-safe calls are made.
[[noreturn]] void become_program(char* const* argv, int null_fd, int report_fd) {
  if (setsid() < 0) _exit(126);
  // The session leader exits here, so the grandchild is no child of the caller and, not leading
  // the session, cannot gain a controlling terminal.
  pid_t grandchild = fork();
  if (grandchild != 0) _exit(grandchild < 0 ? 126 : 0);
  if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0) _exit(126);
  // Everything else closes on exec, the report pipe included, so a
  // successful exec shows as end of file to the parent.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < kFallbackMaxFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execv(argv[0], argv);
  int error = errno;
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::optional<std::string> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return std::string("no absolute program path");
  // Built before the fork, since allocating is not allowed after it; the pointers borrow from
  // `argv`.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return std::string(std::strerror(errno));
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    int error = errno;
    close(null_fd);
    return std::string(std::strerror(error));
  }
  pid_t child = fork();
  if (child == 0) become_program(args.data(), null_fd, pipe_fds[1]);
  // Saved at once, because the closes below may overwrite errno.
  int fork_error = errno;
  close(null_fd);
  // The read below would never reach end of file while this process still held the write end.
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    return std::string(std::strerror(fork_error));
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(pipe_fds[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(pipe_fds[0]);
  // Covers a failed setsid or second fork, which the first child reports as exit code 126.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string("the process could not be started");
  if (got == static_cast<ssize_t>(sizeof exec_error)) return std::string(std::strerror(exec_error));
  return std::nullopt;
}

}  // namespace orvel
