// Removes a folder tree whatever the tests left in it, on Windows and under
// Wine. Windows builds only.
#ifndef QUORIN_TESTS_SUPPORT_REMOVE_TREE_H_
#define QUORIN_TESTS_SUPPORT_REMOVE_TREE_H_

#include <string>

namespace quorin::testing {

// Removes `path` and all below it, read-only files too; a link or junction
// is removed itself, never followed. Under Wine, what Wine cannot remove
// (the Unix links the tests make, a link whose target went first, which
// Wine does not even list) goes from the Unix side.
void RemoveTree(const std::wstring& path);

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_REMOVE_TREE_H_
