#include "platform/host/signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A file size limit, as a BBS may set for its doors, fails the write that passes it
// instead of killing the program, so the program's own error path runs.
TEST(TerminationSignals, AWritePastAFileSizeLimitFailsInsteadOfKilling) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::CatchTerminationSignals();
    rlimit limit{100, 100};
    char path[] = "/tmp/pinbod-signals.XXXXXX";
    int descriptor = mkstemp(path);
    unlink(path);
    if (descriptor < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    char bytes[200] = {};
    ssize_t upToTheLimit = write(descriptor, bytes, sizeof bytes);
    ssize_t past = write(descriptor, bytes, sizeof bytes);
    _exit(upToTheLimit == 100 && past < 0 && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
