// Build step: writes the block table of the character map from Debian's unicode-data.
//   MakeUnicodeBlocks Blocks.txt UnicodeData.txt out.inc
// Each row of Blocks.txt becomes one TUnicodeBlock with the number of its assigned characters
// (every code point UnicodeData.txt lists, ranges "<..., First>"/"<..., Last>" included, except
// controls and surrogates: what a face can be expected to draw). The assigned code points also go
// out as ranges, for counting a face's coverage per block. Standard C++ only, so it builds first.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Block {
    unsigned long first, last;
    std::string name;
    unsigned long assigned = 0;
};

struct Range {
    unsigned long first, last;
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool hex(const std::string& s, unsigned long& value) {
    if (s.empty() || s.size() > 6)
        return false;
    char* end = nullptr;
    value = std::strtoul(s.c_str(), &end, 16);
    return end && *end == '\0' && value <= 0x10FFFF;
}

// A name as a C string literal (Blocks.txt has ASCII names only; anything else is escaped).
std::string literal(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

int fail(const std::string& text) {
    std::cerr << "MakeUnicodeBlocks: " << text << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail("usage: MakeUnicodeBlocks Blocks.txt UnicodeData.txt out.inc");
    std::vector<Block> blocks;
    std::string version;
    {
        std::ifstream in(argv[1]);
        if (!in)
            return fail(std::string("cannot read ") + argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            if (version.empty() && line.rfind("# Blocks-", 0) == 0) {
                version = trim(line.substr(9));
                if (version.size() > 4 && version.compare(version.size() - 4, 4, ".txt") == 0)
                    version.erase(version.size() - 4);
            }
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            line = trim(line);
            if (line.empty())
                continue;
            const size_t dots = line.find("..");
            const size_t semi = line.find(';');
            Block b;
            if (dots == std::string::npos || semi == std::string::npos || semi < dots ||
                !hex(line.substr(0, dots), b.first) ||
                !hex(trim(line.substr(dots + 2, semi - dots - 2)), b.last) || b.last < b.first)
                return fail("bad line in Blocks.txt: " + line);
            b.name = trim(line.substr(semi + 1));
            if (!blocks.empty() && b.first <= blocks.back().last)
                return fail("Blocks.txt is not sorted: " + line);
            blocks.push_back(b);
        }
    }
    if (blocks.empty())
        return fail("no blocks in Blocks.txt");

    std::vector<Range> assigned;
    {
        std::ifstream in(argv[2]);
        if (!in)
            return fail(std::string("cannot read ") + argv[2]);
        std::string line;
        unsigned long rangeFirst = 0;
        bool inRange = false;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, ';'))
                f.push_back(field);
            unsigned long code = 0;
            if (f.size() < 3 || !hex(f[0], code))
                continue;
            const std::string& name = f[1];
            const std::string& category = f[2];
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
                rangeFirst = code;
                inRange = true;
                continue;
            }
            unsigned long first = code;
            if (inRange && name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0)
                first = rangeFirst;
            inRange = false;
            if (category == "Cc" || category == "Cs")
                continue;
            if (!assigned.empty() && assigned.back().last + 1 == first)
                assigned.back().last = code;
            else
                assigned.push_back({first, code});
        }
    }
    // Per block: the assigned code points inside it.
    for (Block& b : blocks)
        for (const Range& r : assigned) {
            const unsigned long lo = r.first > b.first ? r.first : b.first;
            const unsigned long hi = r.last < b.last ? r.last : b.last;
            if (lo <= hi)
                b.assigned += hi - lo + 1;
        }

    std::ostringstream out;
    out << "// Generated by MakeUnicodeBlocks from Blocks.txt and UnicodeData.txt ("
        << (version.empty() ? "unknown version" : version) << "). Do not edit.\n";
    out << "static const char kUnicodeDataVersion[] = " << literal(version) << ";\n";
    out << "static const TUnicodeBlock kBlockRows[] = {\n";
    char buf[64];
    for (const Block& b : blocks) {
        std::snprintf(buf, sizeof buf, "    {0x%04lX, 0x%04lX, ", b.first, b.last);
        out << buf << literal(b.name) << ", " << b.assigned << "},\n";
    }
    out << "};\n";
    out << "static const TCodeRange kAssignedRanges[] = {\n";
    for (const Range& r : assigned) {
        std::snprintf(buf, sizeof buf, "    {0x%04lX, 0x%04lX},\n", r.first, r.last);
        out << buf;
    }
    out << "};\n";

    const std::string text = out.str();
    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << text;
        if (!o.flush())
            return fail("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0)
        return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
