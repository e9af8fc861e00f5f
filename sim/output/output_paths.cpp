/*
 * Predicts whether an output file can be written, from the file itself if it exists and otherwise
 * from its folder, without creating or changing anything.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/output_paths.h"

namespace ams {

Status check_writable(const std::string &path)
{
    auto cannot = [&](const std::string &why) -> Status { return Error{"cannot write '" + path + "': " + why}; };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return cannot("it is a folder");
        if (::access(path.c_str(), W_OK) != 0)
            return cannot(std::strerror(errno));
        return ok_status();
    }
    // Only a missing path goes on to the folder check; other failures, such as a denied search,
    // are final.
    if (errno != ENOENT)
        return cannot(std::strerror(errno));
    const size_t slash = path.rfind('/');
    // "a.csv" gives ".", "/a.csv" gives "/" where the plain cut would be empty, and "out/a.csv"
    // gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0)
        return cannot("folder '" + folder + "': " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return cannot("'" + folder + "' is not a folder");
    // Creating an entry in a folder takes both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return cannot("folder '" + folder + "': " + std::strerror(errno));
    return ok_status();
}

} // namespace ams
