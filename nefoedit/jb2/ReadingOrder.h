// Orders shapes as text is read: lines from the top of the page down, shapes
// of a line from left to right. The record coder's positions are relative to
// the previous shape and to the start of the line, so this order keeps them
// small.
#pragma once

#include "jb2/ConnectedComponents.h"

#include <vector>

// Indices into comps of the shapes `which`, in reading order.
std::vector<int> reading_order(const std::vector<Component>& comps, const std::vector<int>& which);
