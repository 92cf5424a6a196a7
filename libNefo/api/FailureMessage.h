// Which of the messages reported while a page decoded names its failure.
#pragma once

#include "document/NefoImage.h"

#include <string>
#include <vector>

// The first of `reported` that is not one of the page's warnings (a refused
// include is reported too, yet the page goes on); empty when there is none.
std::string failure_message(const std::vector<std::string>& reported, const NefoImage* page);
