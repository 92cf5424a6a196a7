// Finds the areas of a page covered by a dense spray of tiny shapes
// (dithered pictures, halftone screens, noise). Coded shape by shape they
// cost a record each; coded as one bitmap they cost little more than their
// pixels.
#pragma once

#include "jb2/ConnectedComponents.h"

#include <vector>

// Moves the tiny components lying in dense areas out of comps and returns
// one component per area holding all of their pixels.
std::vector<Component> merge_halftone_regions(std::vector<Component>& comps, int page_width,
                                              int page_height);
