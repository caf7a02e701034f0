// The tray agent's main window (see tray_window.h).
#include "tray_window.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "agent_settings.h"
#include "platform/clock.h"
#include "platform/host_network.h"
#include "preference_window.h"
#include "tray_icon.h"
#include "tray_order.h"

namespace ravlin::tray {

// The worker threads' callbacks queue RestartReceive or ShutDown by name, so those calls run on
// this object's thread, and the slots must keep those names. For the dialog, a server counts as
// resolving when the resolver returns at least one address.
TrayWindow::TrayWindow(AgentContext& context, Resolver resolve, bool hidden, bool with_widgets)
    : context_(context),
      hidden_(hidden),
      with_widgets_(with_widgets),
      threads_(
          context, resolve,
          [this] { QMetaObject::invokeMethod(this, "RestartReceive", Qt::QueuedConnection); },
          [this] { QMetaObject::invokeMethod(this, "ShutDown", Qt::QueuedConnection); }),
      preference_(
          context.settings, context.log, [resolve](const std::string& name) { return !resolve(name).empty(); },
          [this] { QMetaObject::invokeMethod(this, "RestartReceive", Qt::QueuedConnection); }) {}

// ShutDown returns at once if it has already run, so a window closed through the menu does nothing
// more here.
TrayWindow::~TrayWindow() { ShutDown(); }

void TrayWindow::Create() {
  // Missing port values are created first, so the threads started below can read them.
  CreateMissingPortValues(context_.settings);
  // The tray icon is made only when the window is not hidden, widgets are allowed and the desktop
  // offers a tray.
  if (!hidden_ && with_widgets_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(QStringLiteral("Preference..."), this, &TrayWindow::OpenPreference);
    menu_->addAction(QStringLiteral("About..."), this, &TrayWindow::OpenAbout);
    menu_->addAction(QStringLiteral("E&xit"), this, &TrayWindow::ShutDown);
    icon_ = new QSystemTrayIcon(TrayIconImage(), this);
    icon_->setToolTip(QStringLiteral("Ravlin"));
    // The menu has no Qt parent and is owned by menu_, while the icon is a child of this object.
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) OpenPreference();
    });
    icon_->show();
  }
  // This PC's address, chosen against the one it chose last time; kept when there is none.
  std::string reference;
  context_.settings.ReadString("PC IP Address", kSettingBufferSize, reference);
  const std::string address = context_.identity.Address(reference);
  if (!address.empty()) context_.settings.WriteString("PC IP Address", address);

  threads_.StartReceive();
  threads_.StartDiscovery();
  timer_ = new QTimer(this);
  // Ten seconds of program time: a time scale or a faster machine clock shortens it.
  timer_->start(static_cast<int>(std::max<std::int64_t>(1, kOrderTimerMs / platform::time_scale())));
  connect(timer_, &QTimer::timeout, this, &TrayWindow::ObeyOrderNow);
}

void TrayWindow::OpenPreference() {
  // QPointer becomes null when the dialog deletes itself on close. While a dialog is open, further
  // requests are ignored; after it closes, a new one can open.
  if (!with_widgets_ || open_preference_) return;
  open_preference_ = new PreferenceWindow(preference_);
  open_preference_->setAttribute(Qt::WA_DeleteOnClose);
  open_preference_->show();
}

void TrayWindow::OpenAbout() {
  if (!with_widgets_) return;
  auto* about = new AboutWindow();
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->show();
}

// ObeyOrder's result is dropped.
void TrayWindow::ObeyOrderNow() { ObeyOrder(context_.settings, context_.log, threads_); }

void TrayWindow::RestartReceive() {
  // A restart queued by a thread or the dialog after shutdown does nothing.
  if (!shut_down_) threads_.RestartReceive();
}

void TrayWindow::ShutDown() {
  // Menu Exit, a queued thread request and the destructor can each arrive here, so only the first
  // call does the work.
  if (shut_down_) return;
  shut_down_ = true;
  // The timer stops before the threads, so a pending "Order" check cannot start them again.
  if (timer_ != nullptr) timer_->stop();
  threads_.StopReceive();
  threads_.StopDiscovery();
  if (icon_ != nullptr) icon_->hide();
  // Writes "Down" as the order the agent ended with.
  context_.settings.WriteString("Order", "Down");
  context_.log.Write("Ravlin Stop.");
  emit Ended();
}

}  // namespace ravlin::tray
