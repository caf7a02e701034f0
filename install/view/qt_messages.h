#pragma once
// Message boxes for the installer and uninstaller.
#include "installer_context.h"

namespace install {

class QtMessages : public Messages {
 public:
  void show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool ask(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

}  // namespace install
