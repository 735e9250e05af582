// The keys that work everywhere in the program: F2 calculator, F3 calendar
// (the date picked goes to DFECHA), F5 memory report, Ctrl+F12 the cash
// drawer (ABRECAJA, when the point of sale has registered it; until then
// the key does nothing).
#pragma once

#include <QObject>

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

class GlobalKeys final : public QObject {
  Q_OBJECT

 public:
  explicit GlobalKeys(datastore::Session& s, QObject* parent = nullptr);
  void install();

  void calculator();
  void calendar();
  void memoryReport();
  void cashDrawer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  datastore::Session& s_;
  bool busy_ = false;
};

}  // namespace orv::shell
