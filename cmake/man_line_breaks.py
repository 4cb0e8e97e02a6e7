#!/usr/bin/env python3
"""Gives the Japanese text of a manual page the line breaks that groff cannot find by itself.

    man_line_breaks.py IN OUT

groff 1.22 breaks lines only at spaces, so a Japanese sentence, which has none, runs past the
right margin ("can't break line"). Japanese may break between any two characters except before
closing punctuation and small kana, and after an opening bracket; this writes the zero-width
break point \\: there. Latin words, escapes and request names stay as they are. A source line
break between two Japanese characters would show as a space, so such lines are joined with \\c.
"""

import sys

# Never at the start of a line.
NO_START = set("、。，．・：；！？ー～…‥）」』】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々")
# Never at the end of a line.
NO_END = set("（「『【〔〈《")


def Wide(c):
    return "\u3000" <= c <= "\u9fff" or "\uff00" <= c <= "\uffef"


def MayBreak(a, b):
    if a in NO_END or b in NO_START:
        return False
    if Wide(a) and Wide(b):
        return True
    # Between a Japanese character and a Latin word or number, as Japanese text breaks.
    return (Wide(a) and (b.isascii() and b.isalnum())) or (Wide(b) and a.isascii() and a.isalnum())


def Breaks(line):
    # The header and comments are not filled text.
    if line.startswith((".TH", '.\\"', "'\\\"")):
        return line
    out = []
    for i, c in enumerate(line):
        out.append(c)
        # \% (no hyphenation) belongs to the word after it.
        following = line[i + 3 : i + 4] if line[i + 1 : i + 3] == "\\%" else line[i + 1 : i + 2]
        if following and MayBreak(c, following):
            # After a backslash the next character belongs to an escape.
            if not (c == "\\" or (i > 0 and line[i - 1] == "\\")):
                out.append("\\:")
    return "".join(out)


def IsText(line):
    return line != "" and not line.startswith((".", "'"))


def Joined(lines):
    out = []
    for i, line in enumerate(lines):
        line = Breaks(line)
        following = lines[i + 1] if i + 1 < len(lines) else ""
        if IsText(line) and IsText(following) and Wide(line[-1]) and Wide(following[0]):
            line += ("\\:" if MayBreak(line[-1], following[0]) else "") + "\\c"
        out.append(line)
    return out


def main(argv):
    if len(argv) != 3:
        print("usage: man_line_breaks.py IN OUT", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(Joined(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
