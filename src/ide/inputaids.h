// The input box's aids that are plain text rules: finding the bracket pair
// that a click next to a bracket marks.
#pragma once

#include <QStringView>
#include <optional>
#include <utility>

namespace ql {

// The pair of the bracket just before the caret (caret = characters before
// it): the 1-based positions of its "(" and its ")", inclusive. Brackets
// between double quotes do not count; comments are not known. Nothing when
// that character is no bracket or its partner is missing.
std::optional<std::pair<int, int>> bracketSpan(QStringView text, int caret);

}  // namespace ql
