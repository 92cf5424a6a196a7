// Colour values written as text in annotations, and the red/blue exchange
// between the annotation order (0xRRGGBB) and the document's (0xBBGGRR).
#pragma once

// "#" and hexadecimal digits: the last six digits give red, green and blue;
// shorter texts fill from the right, and characters outside 0-9, A-F count
// as 0. Text without the leading "#" gives def.
int parse_color_text(const char* text, int def);

// A border colour: "#..." by the hexadecimal rule, anything else a colour
// name; an unknown name gives 0x0000FF.
int border_color_from_text(const char* text);

// Exchanges bits 0-7 with bits 16-23 and keeps bits 8-15.
int swap_red_blue(int color);
