/*
 * Formats, parses and converts text, works on paths with either separator, and creates or deletes
 * folder trees. Formatting has two routes: FormatStringV hands the template to vsnprintf, while
 * FormatChecked reads the template itself, checks each conversion against the kind of its value
 * and passes printf only a rebuilt specification. The functions that touch the disk first turn '\'
 * into '/' through ToSystemPath; the other path functions work on the text alone. The data folder
 * is the only state kept between calls.
 */
#include "base/Utilities.h"

#include "platform/win32/WinBase.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends in a separator. SetDataFolderOverride stores its text as given and adds none.
std::string gDataFolder = "AppData\\";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The file system's spelling of one of the program's paths.
std::string ToSystemPath(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

// Unicode code points of Windows-1252's bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the code points of the same value, as the system's converter does.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// -1 when the code page has no byte for the character.
int ToCp1252(wchar_t wc) {
    const auto code = static_cast<std::uint32_t>(wc);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == code) return 0x80 + i;
    return -1;
}

// Empties and removes the folder open as dirFd (taken over and closed here); name is the
// folder's entry in parentFd. Links inside are unlinked, never followed, and subfolders are
// opened relative to their parent with O_NOFOLLOW, so nothing outside the tree is reached even
// if entries change while we work.
bool DeleteTreeAt(int parentFd, const char* name, int dirFd) {
    // On success the stream owns dirFd and closedir closes it; on failure it is still ours to
    // close. The number stays usable for the calls below as long as the stream is open.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const char* child = entry->d_name;
        if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirFd, child, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A failure is remembered but does not stop the loop, so as much as possible is
            // removed. The folder itself then stays, since it is not empty, and the answer is
            // false.
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int childFd = openat(dirFd, child, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The call takes childFd over and closes it, so it is not closed here.
            if (childFd < 0 || !DeleteTreeAt(dirFd, child, childFd)) ok = false;
        } else if (unlinkat(dirFd, child, 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0) ok = false;
    return ok;
}

} // namespace

// Tries a small buffer first, so that short texts need only one formatting pass. Each pass works
// on its own copy of args, because vsnprintf uses up the list it is given.
std::string FormatStringV(const char* format, va_list args) {
    char small[160];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    // vsnprintf returns the length without the terminating zero, so 159 characters still fit and
    // 160 need the second pass.
    if (length < static_cast<int>(sizeof(small))) return std::string(small, length);

    // Longer results are cut to kMaxFormattedLength characters. The string gets one extra place
    // for the zero that vsnprintf writes, and the resize below takes it off again.
    const int kept = length < kMaxFormattedLength ? length : kMaxFormattedLength;
    std::string result(static_cast<size_t>(kept) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(result.data(), result.size(), format, copy);
    va_end(copy);
    result.resize(kept);
    return result;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

namespace {

// Widths and precisions have at most this many digits: enough for any layout, and a template
// cannot ask for megabytes of padding.
constexpr size_t kMaxFieldDigits = 3;

// One conversion of a checked template, as read.
struct Conversion {
    bool left = false; // '-'
    bool plus = false; // '+'
    bool space = false;
    bool alternate = false; // '#'
    bool zero = false;
    std::string width;     // digits, or empty
    std::string precision; // digits after '.', or empty
    bool hasPrecision = false;
    bool isLong = false; // 'l', which means nothing for our values but a wide text for s
    char type = 0;
};

// Reads the conversion that starts at format[*pos] ('%') and moves *pos past it. The empty
// text on success, else why the template is refused.
std::string ReadConversion(std::string_view format, size_t* pos, Conversion* out) {
    // Reads in printf's order: flags, width, precision, 'l', type. "%-08.3f" gives left and zero,
    // the width "8", the precision "3" and the type 'f'. Because the flag loop takes every leading
    // '0', a width never starts with one.
    size_t i = *pos + 1;
    auto readDigits = [&](std::string* digits) {
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            *digits += format[i++];
        // All the digits are read before they are counted, so a long run is refused as a whole
        // rather than split.
        return digits->size() <= kMaxFieldDigits;
    };
    for (; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '-')
            out->left = true;
        else if (c == '+')
            out->plus = true;
        else if (c == ' ')
            out->space = true;
        else if (c == '#')
            out->alternate = true;
        else if (c == '0')
            out->zero = true;
        else
            break;
    }
    if (!readDigits(&out->width)) return "a width of more than three digits";
    if (i < format.size() && format[i] == '.') {
        ++i;
        out->hasPrecision = true;
        if (!readDigits(&out->precision)) return "a precision of more than three digits";
    }
    // One 'l' is accepted. In "%lld" the second one is taken as the type and refused below, and so
    // is the '*' of "%*d".
    if (i < format.size() && format[i] == 'l') {
        out->isLong = true;
        ++i;
    }
    if (i >= format.size()) return "a conversion cut off at the end";
    out->type = format[i];
    *pos = i + 1;
    // A plain "%%" is handled by FormatChecked, so a '%' arrives here only with something in
    // between, as in "%5%".
    if (out->type == '%') return "a percent sign with flags, width or precision";
    if (std::string_view("diuoxXfFeEgGaAs").find(out->type) == std::string_view::npos)
        return std::string("the conversion %") + (out->type == 0 ? '?' : out->type) + " is not supported";
    return std::string();
}

std::string Describe(FormatArg::Kind kind) {
    switch (kind) {
    case FormatArg::Kind::kInteger:
        return "an integer";
    case FormatArg::Kind::kReal:
        return "a real number";
    case FormatArg::Kind::kText:
        break;
    }
    return "a text";
}

// Appends one value under a conversion already read; the empty text, or why it does not fit.
std::string ApplyConversion(const Conversion& conversion, const FormatArg& arg, std::string* out) {
    const char type = conversion.type;
    const bool integer = std::string_view("diuoxX").find(type) != std::string_view::npos;
    const bool real = std::string_view("fFeEgGaA").find(type) != std::string_view::npos;
    const std::string spelled = std::string("%") + type;
    const FormatArg::Kind wanted = integer ? FormatArg::Kind::kInteger
                                   : real  ? FormatArg::Kind::kReal
                                           : FormatArg::Kind::kText;
    // The kinds must agree exactly. An integer given to %f is refused rather than converted, since
    // printf would read an argument of the wrong type.
    if (arg.mKind != wanted) return spelled + " was given " + Describe(arg.mKind);

    if (type == 's') {
        // Done here rather than by printf, which leaves every flag but '-' undefined for texts
        // and would stop at a zero byte.
        if (conversion.plus || conversion.space || conversion.alternate || conversion.zero)
            return "a flag other than '-' on %s";
        if (conversion.isLong) return "the wide text %ls";
        std::string text = arg.mText;
        // The precision cuts the text before the width pads it: "%-6.3s" with "abcdef" keeps "abc"
        // and adds three spaces behind it. A '.' without digits means 0 and keeps nothing.
        // std::stoul cannot fail here, as ReadConversion lets through at most three digits.
        if (conversion.hasPrecision) {
            const size_t keep = conversion.precision.empty() ? 0 : std::stoul(conversion.precision);
            if (text.size() > keep) text.resize(keep);
        }
        const size_t width = conversion.width.empty() ? 0 : std::stoul(conversion.width);
        const std::string padding(text.size() < width ? width - text.size() : 0, ' ');
        *out += conversion.left ? text + padding : padding + text;
        return std::string();
    }
    // The C standard leaves '#' undefined for these decimal conversions.
    if (conversion.alternate && (type == 'd' || type == 'i' || type == 'u'))
        return "the flag '#' on " + spelled;

    // Rebuilt from what was read, so nothing of the template but checked pieces reaches printf.
    std::string spec = "%";
    if (conversion.left) spec += '-';
    if (conversion.plus) spec += '+';
    if (conversion.space) spec += ' ';
    if (conversion.alternate) spec += '#';
    if (conversion.zero) spec += '0';
    spec += conversion.width;
    if (conversion.hasPrecision) spec += "." + conversion.precision;
    // The 'l' is left out of the specification, since it would make printf read a long where an
    // int is passed.
    spec += type;
    char buffer[2048];
    int length;
    // The argument's type has to fit the conversion. The types u, o, x and X take an unsigned
    // value, so -1 under %x prints as ffffffff.
    if (real)
        length = std::snprintf(buffer, sizeof(buffer), spec.c_str(), arg.mReal);
    else if (type == 'd' || type == 'i')
        length = std::snprintf(buffer, sizeof(buffer), spec.c_str(), arg.mInteger);
    else
        length = std::snprintf(buffer, sizeof(buffer), spec.c_str(), static_cast<unsigned>(arg.mInteger));
    // Three-digit widths and precisions keep every result well inside the buffer.
    if (length < 0 || length >= static_cast<int>(sizeof(buffer))) return "a conversion printf refused";
    out->append(buffer, static_cast<size_t>(length));
    return std::string();
}

} // namespace

// Gives either the fully formatted text or the untouched template, not a half-filled one. "%d of
// %d" with a single value comes back as "%d of %d", and the reason goes to the debug output.
// Values left over at the end are no error.
std::string FormatChecked(std::string_view format, std::span<const FormatArg> args) {
    std::string result;
    std::string problem;
    size_t used = 0;
    for (size_t i = 0; i < format.size() && problem.empty();) {
        if (format[i] != '%') {
            result += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result += '%';
            i += 2;
            continue;
        }
        Conversion conversion;
        problem = ReadConversion(format, &i, &conversion);
        if (!problem.empty()) break;
        // Checked before args[used] is read, which would otherwise run past the last value.
        if (used == args.size())
            problem = FormatString("more conversions than the %zu value(s) given", args.size());
        else
            problem = ApplyConversion(conversion, args[used++], &result);
    }
    if (problem.empty()) return result;
    DebugPrint("Format \"%s\" shown unformatted: %s\n", std::string(format).c_str(), problem.c_str());
    return std::string(format);
}

// The span refers to the list's own array, which lives until this call has returned.
std::string FormatChecked(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatChecked(format, std::span<const FormatArg>(args.begin(), args.size()));
}

// Reads as far as it can and ignores the rest: "12abc" gives 12, and "abc" gives 0 and still
// answers true. Only an empty text answers false. "0x1F" switches to base 16 at the 'x' and gives
// 1 * 16 + 15 = 31.
bool ParseInteger(const std::string& text, int* out) {
    *out = 0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    // Unsigned, so that huge numbers wrap at 32 bits instead of overflowing.
    std::uint32_t value = 0;
    std::uint32_t base = 10;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if ((c == 'x' || c == 'X') && i == 1 && value == 0) {
            base = 16;
            continue;
        } else {
            break;
        }
        // Wraps at 32 bits, so "4294967297" ends up as 1.
        value = value * base + digit;
    }
    if (negative) value = 0u - value;
    *out = static_cast<int>(value);
    return true;
}

// Stricter than ParseInteger: a character other than a digit, one leading '-' or one '.' answers
// false and leaves *out at 0.0, so exponents are refused. '.' is the decimal point whatever the C
// locale says.
bool ParseDouble(const std::string& text, double* out) {
    *out = 0.0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    double value = 0.0;
    bool fraction = false;
    double weight = 1.0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (fraction) {
                // Each digit after the point weighs a tenth of the one before: "12.5" is 12 plus 5
                // * 0.1.
                weight *= 0.1;
                value += (c - '0') * weight;
            } else {
                value = value * 10.0 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    *out = negative ? -value : value;
    return true;
}

namespace {

std::string GroupThousands(const std::string& digits) {
    std::string result;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from itself to the
        // end. In "1234567" that holds at index 1 with 6 left and at index 4 with 3 left, giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

} // namespace

std::string FormatThousands(int value) {
    if (value == 0) return "0";
    // A negative number gives an empty text, not one with a minus sign.
    if (value < 0) return std::string();
    return GroupThousands(std::to_string(value));
}

std::string FormatThousands(int64_t value) {
    if (value <= INT_MAX) return FormatThousands(static_cast<int>(value));
    return GroupThousands(std::to_string(value));
}

// Judges the text alone, without looking at the disk. Refused are an empty name, a leading
// separator, a colon in second place and every ".." component, so "a/../b" fails although it would
// end up inside. "a/..b" passes, as ".." is only part of a component there.
bool StaysBelowFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::string TrimWhitespace(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast is needed because isspace is undefined for the negative values that a plain char
    // can hold.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string ToLowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string WideToNarrow(const std::wstring& text) {
    std::string result;
    result.reserve(text.size());
    for (wchar_t wc : text) {
        const int byte = ToCp1252(wc);
        // One character without a byte empties the whole result, so a caller cannot tell this case
        // from an empty input.
        if (byte < 0) return std::string();
        result += static_cast<char>(byte);
    }
    return result;
}

void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    OutputDebugStringA(text.c_str());
}

// Folds only the leading "." and ".." components of path into folder and leaves later ones as they
// are. For "data/levels" and "../img/a.png" the base goes from "data/levels/" to "data/", takes
// "img/", and the result is "data/img/a.png".
std::string ResolveRelativePath(const std::string& folder, const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path;

    char separator = '/';
    // The result uses a single kind of separator: '\' as soon as either input contains one, else
    // '/'.
    if (path.find('\\') != std::string::npos || folder.find('\\') != std::string::npos) separator = '\\';

    std::string drive;
    std::string base = folder;
    // The drive is set aside so that ".." cannot remove it, and is put back in front at the end.
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !IsSeparator(base.back())) base += separator;

    std::string rest = path;
    while (!base.empty()) {
        size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        if (end == rest.size()) break; // the last component is never consumed
        const std::string component = rest.substr(0, end);
        rest.erase(0, end + 1);
        if (component == ".") continue;
        // An empty component means that a separator comes first, so path starts at the root. The
        // drive is kept: the folder "C:\a" with "\b\c" gives "C:\b\c".
        if (component.empty()) {
            base.assign(1, separator);
            break;
        }
        if (component == "..") {
            const std::string trimmed = base.substr(0, base.size() - 1);
            const size_t cut = trimmed.find_last_of("\\/");
            const std::string last = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
            // A base that already ends in ".." has no named folder to drop, so another ".." is
            // added: ".." with "../x" gives "../../x".
            if (last == "..") {
                base += "..";
                base += separator;
            } else if (base.size() == 1) {
                // Above the root is the root, as for the file system itself.
            } else {
                // Dropping the only component empties the base and ends the loop, so further ".."
                // components stay in the result: "data" with "../../x" gives "../x".
                base = cut == std::string::npos ? std::string() : trimmed.substr(0, cut + 1);
            }
            continue;
        }
        base += component;
        base += separator;
        break;
    }

    std::string result = drive + base + rest;
    for (char& c : result)
        if (IsSeparator(c)) c = separator;
    return result;
}

// A path that ends in a separator has an empty file name.
std::string PathFileName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Empty both for a path without a separator and for a name directly below the root, such as "/x".
std::string PathDirectory(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string StripTrailingSeparator(const std::string& path) {
    // Takes off one separator only, so "/" becomes an empty text.
    if (!path.empty() && IsSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

// Makes each parent in turn, since mkdir creates one level at a time: "data/save" makes "data" and
// then "data/save". Results are ignored because folders that already exist make mkdir fail too, so
// a caller learns of a real failure only when it uses the folder.
void CreateFolderPath(const std::string& path) {
    const std::string system = ToSystemPath(path);
    for (size_t i = 0; i < system.size(); ++i)
        if (system[i] == '/' && i > 0) mkdir(system.substr(0, i).c_str(), 0755);
    mkdir(system.c_str(), 0755);
}

bool DeleteFolderTree(const std::string& path) {
    // Refuses an empty path and also every path of a single character, such as "." or "/".
    if (path.size() < 2) return false;
    std::string system = ToSystemPath(path);
    // Without the trailing separators, so that O_NOFOLLOW sees a link as a link. A path of
    // separators only (the root) is refused.
    while (system.size() > 1 && system.back() == '/')
        system.pop_back();
    if (system == "/") return false;

    // Splits off the last component, because removing the folder needs its parent: "a/b" gives "a"
    // and "b", "/tmp" gives "/" and "tmp", and a bare name is looked up in the current directory.
    const size_t cut = system.find_last_of('/');
    const std::string parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : system.substr(0, cut));
    const std::string name = cut == std::string::npos ? system : system.substr(cut + 1);

    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    // Fails if the last component is a link or not a folder, and then nothing is deleted.
    const int dirFd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = false;
    // Takes dirFd over, while parentFd has to stay open until the call has removed the folder's
    // own entry.
    if (dirFd >= 0) ok = DeleteTreeAt(parentFd, name.c_str(), dirFd);
    close(parentFd);
    return ok;
}

// Answers whether stat can reach the path; no permissions are changed.
bool GrantEveryoneAccess(const std::string& path) {
    struct stat st;
    return stat(ToSystemPath(path).c_str(), &st) == 0;
}

std::string GetDataFolderOverride() {
    return gDataFolder;
}

void SetDataFolderOverride(const std::string& folder) {
    gDataFolder = folder;
}
