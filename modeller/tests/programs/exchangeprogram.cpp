// A wizard or plug-in for the tests: started with the paths of its exchange files (a wizard
// two, a plug-in three), it writes a script of the script file format, a broken script or
// nothing, as QV_TEST_EXCHANGE_MODE says ("script", "broken", "none", "crash"; "door" writes a
// part holding a door leaf 0.9 m wide and 2 m high, centred on the part's origin; a plug-in
// also "moved", a script placing its shape elsewhere, and "large", a good script with a
// parameter file of 70,000 bytes); QV_TEST_EXCHANGE_HOUSE "1" adds a wizard house's sizes and
// grid, "zero" sizes of 0. It logs its arguments and working folder to
// QV_TEST_EXCHANGE_LOG, rewrites the parameter file, and can
// first hand a start over to the running modeller (QV_TEST_HANDOVER_SOCKET) and linger
// (QV_TEST_EXCHANGE_SLEEP_MS).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The hand-over request of a later start with an empty path; waits for the answer byte.
void handOver(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char request[8] = {'Q', 'V', 'H', 'O', 0, 0, 0, 0};
        if (write(fd, request, sizeof request) == ssize_t(sizeof request)) {
            char answer = 0;
            (void)read(fd, &answer, 1);
        }
    }
    close(fd);
}

const char* const kWizardScript = "1\n\nSHAP\nPART 4 room 0 0 0 0 0 0 1 1 1 0 0\nEXIT\n";
const char* const kHouseRecords = "\nTHCK 0.12 2.4 0.2\nGINT 0.5\n";
const char* const kZeroHouseRecords = "\nTHCK 0 0 0\n";
const char* const kPluginScript =
    "1\n\nSHAP\nPART 3 plg 0 0 0 0 0 0 1 1 1 1\n"
    "POLY 3 tri 0 0 0 0 0 0 1 1 1 -1 -1 3 0 0 0 1 0 0 0 1 0 0 1 3 0 1 2 0\nEXIT\n";
const char* const kMovedPluginScript =
    "1\n\nSHAP\nPART 3 plg 0 0 0 0 0 0 1 1 1 1\n"
    "POLY 3 tri 5 6 7 0 0 0 2 2 2 -1 -1 3 0 0 0 1 0 0 0 1 0 0 1 3 0 1 2 0\nEXIT\n";
const char* const kBrokenScript = "1\n\nSHAP\nPART 4 room 0 0";
const char* const kDoorScript =
    "1\n\nSHAP\nPART 4 door 0 0 0 0 0 0 1 1 1 1\n"
    "POLY 4 leaf 0 0 0 0 0 0 1 1 1 -1 -1 3 -0.45 0 -1 0.45 0 -1 -0.45 0 1 0 1 3 0 1 2 0\n0\n"
    "EXIT\n";

} // namespace

int main(int argc, char** argv) {
    const std::string log = env("QV_TEST_EXCHANGE_LOG");
    if (!log.empty()) {
        std::ofstream out(log, std::ios::app);
        char folder[4096] = {};
        out << "cwd " << (getcwd(folder, sizeof folder) ? folder : "?") << "\n";
        for (int i = 1; i < argc; ++i)
            out << "arg " << argv[i] << "\n";
    }
    if (!env("QV_TEST_HANDOVER_SOCKET").empty())
        handOver(env("QV_TEST_HANDOVER_SOCKET"));
    if (!env("QV_TEST_EXCHANGE_SLEEP_MS").empty())
        usleep(useconds_t(std::atoi(env("QV_TEST_EXCHANGE_SLEEP_MS").c_str())) * 1000);
    if (argc < 3)
        return 2;
    const bool plugin = argc >= 4;
    const std::string mode = env("QV_TEST_EXCHANGE_MODE");
    if (mode == "crash")
        std::abort();
    if (mode == "large") {
        std::ofstream parameters(argv[2], std::ios::trunc | std::ios::binary);
        parameters << std::string(70000, 'p');
    } else {
        std::ofstream parameters(argv[2], std::ios::app | std::ios::binary);
        parameters << (plugin ? "plugin-parameters\n" : "edited\n");
    }
    if (mode == "none")
        return 0;
    std::ofstream script(argv[1], std::ios::binary);
    if (mode == "broken")
        script << kBrokenScript;
    else if (plugin)
        script << (mode == "moved" ? kMovedPluginScript : kPluginScript);
    else {
        const char* body = mode == "door" ? kDoorScript : kWizardScript;
        const std::string house = env("QV_TEST_EXCHANGE_HOUSE");
        const char* records = house == "1"      ? kHouseRecords
                              : house == "zero" ? kZeroHouseRecords
                                                : nullptr;
        script << (records ? std::string("1\n") + records + (body + 2) : std::string(body));
    }
    return 0;
}
