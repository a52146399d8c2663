// On Windows a path names a plain file, a folder or a device such as CON;
// opening a plain file never blocks.
#include "platform/input_file.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

InputFile read_input_file(const std::string& path, std::size_t max_bytes) {
    InputFile file;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // The failure returns set only the reason: result is InputRead::failed from the start.
    if (ec || !fs::exists(status)) {
        file.reason = ec ? ec.message() : "no such file";
        return file;
    }
    if (fs::is_directory(status)) {
        file.result = InputRead::folder;
        return file;
    }
    if (!fs::is_regular_file(status)) {
        file.result = InputRead::not_plain;
        file.kind = "a device";
        return file;
    }
    std::ifstream in(fs::path(path), std::ios::binary);
    // One byte over the limit tells a larger file: with max_bytes 10, a file of 10 bytes gives got
    // 10 and is read, one of 11 or more gives 11 and is too_large.
    file.text.resize(max_bytes + 1);
    in.read(file.text.data(), static_cast<std::streamsize>(file.text.size()));
    // A file shorter than the buffer sets the end and fail bits but not the bad bit, so it is no
    // error here.
    if (in.bad() || !in.is_open()) {
        file.text.clear();
        file.reason = "cannot read it";
        return file;
    }
    const auto got = static_cast<std::size_t>(in.gcount());
    file.result = got > max_bytes ? InputRead::too_large : InputRead::read;
    file.text.resize(got > max_bytes ? max_bytes : got);
    return file;
}
