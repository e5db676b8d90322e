#pragma once
// Removal of one entry inside an open folder without ever following a link:
// a link is removed itself, a folder with all its contents.

namespace tessmar::infra::fs {

// Removes `name` inside the folder `dir_fd`. Returns 0 or the errno of the
// first failure.
int remove_tree_at(int dir_fd, const char* name);

}  // namespace tessmar::infra::fs
