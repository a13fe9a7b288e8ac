#pragma once

#include <optional>
#include <string>

// What the command line asks of the tool. Paths are UTF-8 bytes, as the system hands them over.
namespace turn {

struct Request {
    bool Clockwise = true;
    std::string Path;
};

// Reads the argument string (the arguments joined by single blanks). An empty string asks for nothing.
std::optional<Request> ParseArguments(const std::string& joined);

// The last four characters, made half-width, must be exactly ".bmp" (so ".BMP" fails, "．ｂｍｐ" passes).
bool HasBmpSuffix(const std::string& path);

// "turnpic.bmp" in the folder of the input, or in the current folder for a bare file name.
std::string OutputPathFor(const std::string& input);

} // namespace turn
