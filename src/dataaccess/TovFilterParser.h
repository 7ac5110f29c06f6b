#pragma once

// Turns a filter text into its expression tree: recursive descent over the lexer's tokens, with
// NOT binding tighter than AND and AND tighter than OR.

#include "TovFilterNodes.h"

namespace ovfilter
{

// Throws TovFilterError naming the text and the position of the first fault.
std::unique_ptr<Node> ParseFilter(const QString &text, bool caseInsensitive);

} // namespace ovfilter
