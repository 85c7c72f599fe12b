// Another user's part in a check: a folder both can reach and a child process that runs as that
// user. Root can play any user; other users get no second one.
#pragma once

#include <functional>
#include <string>

namespace qvtest {

// A fresh folder below /tmp (which every user can reach, unlike processRoot()) with the given
// mode and owner, for folders shared with another user; removed with its contents when the object
// dies. path() is empty when it could not be made so.
class SharedDir {
public:
    SharedDir(unsigned mode, unsigned owner);
    ~SharedDir();
    SharedDir(const SharedDir&) = delete;
    SharedDir& operator=(const SharedDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs body in a forked child process as the user of that id (its group the same number, no
// other groups): 0 when body gave true, 1 when false, -1 when the child could not become that
// user or did not end normally.
int asUser(unsigned uid, const std::function<bool()>& body);

} // namespace qvtest
