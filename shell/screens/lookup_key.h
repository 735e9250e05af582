// F4 anywhere in the program (KBCONTRA): on an input field tagged with the
// variable it edits, the typed text is committed to the variable and the
// lookup picker opens over the clients, suppliers or products; a picked
// code goes back into the variable and the field. Fields without a tag, or
// with a variable outside the lookup groups, let the key pass on.
#pragma once

#include <QObject>
#include <QPointer>

#include "shell/logic/lookup.h"

class QWidget;

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

class LookupKey final : public QObject {
  Q_OBJECT

 public:
  explicit LookupKey(datastore::Session& s, QObject* parent = nullptr);

  // Installs the handler on the application.
  void install();
  // KBCONTRA for a field; true when the key was handled (a lookup ran or
  // the field refused its typed value).
  bool lookupField(QWidget* field);
  // KBCONTRA for a variable (a picture button's search, a script): the
  // variable's current value is the key. True when a row was picked.
  bool lookupVariable(const std::string& variable, QWidget* parent);
  const Lookup& lookup() const { return lookup_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool runPicker(const std::string& variable, const std::string& key, QWidget* parent);

  datastore::Session& s_;
  Lookup lookup_;
};

}  // namespace orv::shell
