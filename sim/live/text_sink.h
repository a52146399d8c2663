// A stream's text kept in a string: the run's timeline as the game process
// writes it, and as the session keeps it for the page.
#pragma once

#include <streambuf>
#include <string>

class TextSink : public std::streambuf {
  public:
    std::string text;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};
