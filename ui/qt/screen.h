// The small base of every screen: a modal dialog that loads what it shows
// (opening its tables), refreshes it, gives the focus to its default field
// when shown, enables its actions by state, and releases what it opened
// when it closes, however it closes.
//
//   class ClientList final : public Screen {
//     bool load() override;            // open tables; false: the screen does not open
//     void refresh() override;         // re-read the grid and the side panel
//     void updateActions() override;   // BOTON_ON / BOTON_OFF by state and rights
//     void release() override;         // close the tables load() opened
//   };
//   ClientList screen(parent); screen.run();
#pragma once

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QPushButton;

namespace orv::ui::qt {

class Screen : public QDialog {
  Q_OBJECT

 public:
  explicit Screen(QWidget* parent = nullptr);
  ~Screen() override;

  // load(), then the dialog modally; release() when it ends. Returns the
  // dialog's result, or -1 when load() refused to open.
  int run();
  bool isLoaded() const { return loaded_; }

  // Re-reads what the screen shows and updates its actions.
  void reload();

  void setDefaultFocus(QWidget* widget) { defaultFocus_ = widget; }
  QWidget* defaultFocus() const { return defaultFocus_; }

  // A button for the screen's button row: caption ("&" accelerator),
  // tooltip, action. `cancels`: pressing it does not run the validation of
  // the field being left (a "&Cancelar" or "&Salir").
  QPushButton* addButton(const QString& caption, const QString& tooltip = {}, bool cancels = false);
  QHBoxLayout* buttonRow() const { return buttonRow_; }

  // Commits every picture field in focus order; on a refusal the focus
  // goes to the refusing field and the answer is false.
  bool commitFields();

  void done(int result) override;

 protected:
  virtual bool load() { return true; }
  virtual void refresh() {}
  virtual void updateActions() {}
  virtual void release() {}

  void showEvent(QShowEvent* event) override;

 private:
  void releaseOnce();

  QPointer<QWidget> defaultFocus_;
  QHBoxLayout* buttonRow_ = nullptr;
  bool loaded_ = false;
  bool released_ = false;
};

}  // namespace orv::ui::qt
