// A CUPS scheduler of the test's own, so that printing is tested end to end without ever
// reaching the machine's printers.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

// Starts cupsd on a socket in a folder of its own, with one queue (the default destination) that
// prints through the generic PostScript driver into a file, and points this process and its
// children at it (CUPS_SERVER) until the object dies; then the scheduler ends, the folder goes and
// CUPS_SERVER names again the socket nobody listens on that every test process starts with.
class PrivateCups {
public:
    explicit PrivateCups(const std::string& queue = "qvtest");
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // False, with error() saying why, when the scheduler or its queue could not be made.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::string& server() const { return socket_; }
    const std::string& queue() const { return queue_; }
    // What the queue has printed so far (the last job's pages; empty before any).
    std::string printed() const;

    // The number of jobs the queue has completed, and a wait until it has completed at least
    // count of them (false when that did not happen within timeoutSeconds).
    int completedJobs() const;
    bool waitForCompletedJobs(int count, int timeoutSeconds = 60) const;
    // Adds a second queue of the same kind, for tests that choose between printers.
    bool addQueue(const std::string& name, bool makeDefault = false);

private:
    struct Output {
        int status = -1;
        std::string text;
    };
    // Runs one of CUPS's own programs against this scheduler, its output and errors collected.
    Output run(const std::string& program, const std::vector<std::string>& args) const;
    bool start();

    std::string queue_;
    std::string folder_;
    std::string socket_;
    std::string previousServer_;
    std::string error_;
    pid_t daemon_ = -1;
};

// Makes libcups in this process read CUPS_SERVER again (it keeps the server it found first).
void forgetCupsServer();

} // namespace qvtest
