// Writes dovrane-stage's manual page with the players of the registry in
// place of the line that holds "@PLAYERS@", so that the manual lists the
// players the program has, each with what its parameters say.
//
// Usage: dovrane-man-players TEMPLATE OUTPUT
#include "PlayerRegistry.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace dovrane;

namespace {

// Text for roff: a backslash and a minus sign as roff spells them, "+-" as
// the plus-minus sign, and no line that roff would take for a request.
std::string Roff(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && i + 1 < text.size() && text[i + 1] == '-') {
            out += "\\(+-";
            ++i;
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string PlayerEntries() {
    std::string entries;
    for (const PlayerRegistry::Entry& p : Players().All()) {
        std::string text = p->description;
        if (p->key == DefaultPlayerKey)
            text += " The default.";
        text += " It " + PlayerText(p->parameters);
        entries += ".TP\n.B " + Roff(p->key) + '\n' + Roff(text) + '\n';
    }
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: dovrane-man-players TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream page;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line.find("@PLAYERS@") != std::string::npos) {
            page << PlayerEntries();
            placed = true;
        } else {
            page << line << '\n';
        }
    }
    if (!placed) {
        std::cerr << argv[1] << ": no line holds @PLAYERS@\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
