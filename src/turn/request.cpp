#include "request.h"

#include <algorithm>

namespace turn {

std::optional<Request> ParseArguments(const std::string& joined)
{
    if (joined.empty())
        return std::nullopt;
    Request request;
    std::string path = joined;
    if (joined.size() >= 2 && (joined[0] == '0' || joined[0] == '1') && joined[1] == ',') {
        request.Clockwise = joined[0] == '0';
        path = joined.substr(2);
        const auto first = path.find_first_not_of(' ');
        const auto last = path.find_last_not_of(' ');
        path = first == std::string::npos ? std::string() : path.substr(first, last - first + 1);
    }
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    request.Path = path;
    return request;
}

namespace {

// Decodes the UTF-8 character that ends just before `end`; moves `end` to its first byte.
// Returns 0xFFFD for anything malformed, which can never match.
char32_t PreviousCharacter(const std::string& s, size_t& end)
{
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(s[start]);
    const size_t length = end - start;
    end = start;
    if (lead < 0x80)
        return length == 1 ? lead : 0xFFFD;
    int expected = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (expected != static_cast<int>(length))
        return 0xFFFD;
    char32_t c = lead & (0x7F >> expected);
    for (size_t i = start + 1; i < start + length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return c;
}

// Half-width form of one character, as far as it can matter for the suffix test:
// the full-width ASCII block maps onto ASCII, and nothing else can become ".bmp".
char32_t HalfWidth(char32_t c)
{
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

} // namespace

bool HasBmpSuffix(const std::string& path)
{
    static const char32_t wanted[] = {'.', 'b', 'm', 'p'};
    size_t end = path.size();
    for (int i = 3; i >= 0; --i) {
        if (end == 0)
            return false;
        if (HalfWidth(PreviousCharacter(path, end)) != wanted[i])
            return false;
    }
    return true;
}

std::string OutputPathFor(const std::string& input)
{
    const auto slash = input.rfind('/');
    const std::string name = "turnpic.bmp";
    return slash == std::string::npos ? name : input.substr(0, slash + 1) + name;
}

} // namespace turn
