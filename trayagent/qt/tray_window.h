#pragma once
// The tray agent's never-shown main window: it makes the tray icon and its menu, starts the two
// worker threads, obeys "Order" every ten seconds, opens the preference dialog (one at a time) and
// the about box, restarts the receive thread after a port change, and shuts everything down.
#include <QObject>
#include <QPointer>
#include <memory>

#include "agent_context.h"
#include "preference_dialog.h"
#include "tray_threads.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace ravlin::tray {

class PreferenceWindow;

class TrayWindow : public QObject {
  Q_OBJECT

 public:
  // `with_widgets` is false where there is no screen: no icon and no dialogs.
  TrayWindow(AgentContext& context, Resolver resolve, bool hidden, bool with_widgets);
  ~TrayWindow() override;

  // The creation steps: port values, the tray icon, the threads, this PC's address.
  void Create();
  bool HasTrayIcon() const { return icon_ != nullptr; }
  QMenu* Menu() const { return menu_.get(); }
  TrayThreads& Threads() { return threads_; }

 public slots:
  void OpenPreference();
  void OpenAbout();
  void ObeyOrderNow();
  void RestartReceive();
  void ShutDown();

 signals:
  void Ended();

 private:
  AgentContext& context_;
  bool hidden_;
  bool with_widgets_;
  bool shut_down_ = false;
  TrayThreads threads_;
  PreferenceDialog preference_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* icon_ = nullptr;
  QTimer* timer_ = nullptr;
  QPointer<PreferenceWindow> open_preference_;
};

}  // namespace ravlin::tray
