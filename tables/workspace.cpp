// The work areas of a process: open, close, select.
#include "tables/workspace.h"

#include <algorithm>
#include <cctype>

#include "tables/table_paths.h"
#include "tables/work_area.h"

namespace orv::tables {

namespace {

bool sameAlias(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

Workspace::Workspace(expr::Runtime& rt) : rt_(rt), previous_(rt.workspace()) { rt_.setWorkspace(this); }

Workspace::~Workspace() {
  kept_.clear();
  closeAll();
  if (rt_.workspace() == this) rt_.setWorkspace(previous_);
}

Result<WorkArea*> Workspace::open(const std::string& path, std::string_view alias, const OpenOptions& opt,
                                  int number) {
  std::string name = alias.empty() ? defaultAlias(path) : std::string(alias);
  if (name.empty()) return Status::invalid("alias vacío para " + path);
  if (find(name)) return Status::invalid("el alias " + name + " ya está en uso");
  if (number <= 0) number = lowestFree();
  if (number < 1 || number > kMaxAreas) return Status::invalid("no quedan áreas de trabajo libres");
  if (area(number)) return Status::invalid("el área " + std::to_string(number) + " está ocupada");
  auto a = WorkArea::open(*this, number, path, name, opt);
  if (!a) return a.status();
  if (static_cast<int>(areas_.size()) < number) areas_.resize(static_cast<std::size_t>(number));
  areas_[static_cast<std::size_t>(number - 1)] = std::move(*a);
  selected_ = number;
  return areas_[static_cast<std::size_t>(number - 1)].get();
}

Status Workspace::close(int number) {
  WorkArea* a = area(number);
  if (!a || isKept(a)) return Status::ok();
  Status s = a->close();
  areas_[static_cast<std::size_t>(number - 1)].reset();
  return s;
}

Status Workspace::close(std::string_view alias) {
  WorkArea* a = find(alias);
  if (!a) return Status::ok();
  return close(a->number());
}

Status Workspace::closeAll() {
  Status first;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    Status s = close(static_cast<int>(i + 1));
    if (first.isOk() && !s.isOk()) first = s;
  }
  selected_ = 1;
  return first;
}

Workspace::KeepOpen::KeepOpen(Workspace& ws) : ws_(ws) {
  for (const auto& a : ws.areas_)
    if (a) kept_.push_back(a.get());
  ws.kept_.insert(ws.kept_.end(), kept_.begin(), kept_.end());
}

Workspace::KeepOpen::~KeepOpen() {
  for (const WorkArea* a : kept_) {
    auto it = std::find(ws_.kept_.begin(), ws_.kept_.end(), a);
    if (it != ws_.kept_.end()) ws_.kept_.erase(it);
  }
}

bool Workspace::isKept(const WorkArea* area) const {
  return std::find(kept_.begin(), kept_.end(), area) != kept_.end();
}

bool Workspace::select(std::string_view alias) {
  WorkArea* a = find(alias);
  if (!a) return false;
  selected_ = a->number();
  return true;
}

bool Workspace::select(int number) {
  if (number == 0) number = lowestFree();
  if (number < 1 || number > kMaxAreas) return false;
  selected_ = number;
  return true;
}

WorkArea* Workspace::current() { return area(selected_); }

WorkArea* Workspace::area(int number) {
  if (number < 1 || number > static_cast<int>(areas_.size())) return nullptr;
  return areas_[static_cast<std::size_t>(number - 1)].get();
}

WorkArea* Workspace::find(std::string_view alias) {
  for (auto& a : areas_)
    if (a && sameAlias(a->alias(), alias)) return a.get();
  return nullptr;
}

int Workspace::lowestFree() const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (!areas_[i]) return static_cast<int>(i + 1);
  return static_cast<int>(areas_.size()) + 1;
}

std::vector<WorkArea*> Workspace::openAreas() {
  std::vector<WorkArea*> out;
  for (auto& a : areas_)
    if (a) out.push_back(a.get());
  return out;
}

expr::FieldSource* Workspace::currentArea() {
  if (evalArea_) return evalArea_;
  return current();
}

expr::FieldSource* Workspace::areaByAlias(std::string_view alias) { return find(alias); }

}  // namespace orv::tables
