#pragma once
// The log page's text search: the numbers of the entries whose text holds the search page's text.

#include <string>

class Search {
public:
    // Writes to the search page's result, as upper-case hexadecimal numbers each followed by " / ",
    // every entry whose message contains String2Find_Input's text (exact, case-sensitive).
    static void Find();

    static void resetClassState() { text.clear(); }

private:
    inline static std::string text;
};
