// Remembers the selected work area and selects it again when it goes out of
// scope ("remember the current work area ... restore the work area").
#pragma once

#include "tables/workspace.h"

namespace orv::datastore {

class AreaKeeper {
 public:
  explicit AreaKeeper(tables::Workspace& ws) : ws_(ws), area_(ws.selected()) {}
  ~AreaKeeper() { ws_.select(area_); }
  AreaKeeper(const AreaKeeper&) = delete;
  AreaKeeper& operator=(const AreaKeeper&) = delete;

 private:
  tables::Workspace& ws_;
  int area_;
};

// Closes a work area when it goes out of scope (unless released).
class AreaCloser {
 public:
  AreaCloser(tables::Workspace& ws, int number) : ws_(ws), number_(number) {}
  ~AreaCloser() {
    if (number_ > 0) ws_.close(number_);
  }
  void release() { number_ = 0; }
  AreaCloser(const AreaCloser&) = delete;
  AreaCloser& operator=(const AreaCloser&) = delete;

 private:
  tables::Workspace& ws_;
  int number_;
};

}  // namespace orv::datastore
