#pragma once
// Message boxes of the settings program, all with the caption "Zentari Setting". The windows ask
// through this interface so that tests can answer in place of a person.
#include <QString>

class QWidget;

namespace zencfg::qt {

enum class PromptIcon { Information, Warning, Question };

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void inform(QWidget* parent, const QString& text, PromptIcon icon) = 0;
  // OK and Cancel; true for OK.
  virtual bool ok_cancel(QWidget* parent, const QString& text, PromptIcon icon) = 0;
  // Yes and No; true for Yes.
  virtual bool yes_no(QWidget* parent, const QString& text) = 0;
};

// Real message boxes.
class MessageBoxPrompter : public Prompter {
 public:
  void inform(QWidget* parent, const QString& text, PromptIcon icon) override;
  bool ok_cancel(QWidget* parent, const QString& text, PromptIcon icon) override;
  bool yes_no(QWidget* parent, const QString& text) override;
};

}  // namespace zencfg::qt
