// An editable multi-line text box for up to millions of single-byte lines: vertical scroll bar,
// no word wrap, only the visible lines painted. Its line list is the core's DisplayList, so the
// loader reads a database file straight into it.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_H_
#define DRAVELLO_APP_CONTROLS_MEMO_H_

#include <QAbstractScrollArea>
#include <string>
#include <string_view>

#include "data/display_list.h"

namespace dravello {

class Memo : public QAbstractScrollArea, public DisplayList {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);
  ~Memo() override;

  // DisplayList. Count() of an empty memo is 0; of a memo holding one empty line, 1.
  void Clear() override;
  void LoadFromFile(const std::string& path) override;
  size_t Count() const override;
  std::string_view Line(size_t i) const override;
  void Add(std::string_view line) override;
  // While an update is open nothing is repainted; EndUpdate catches the view up once.
  void BeginUpdate() override;
  void EndUpdate() override;

  // Replaces the lines with those of text (CR LF, LF or CR breaks; a NUL ends the text).
  void SetText(std::string_view text);
  // Every line followed by CR LF.
  std::string Text() const;
  // Writes Text() to path through a temporary file that replaces path only when complete.
  // Throws FileCreateError naming path and the system's reason; the lines stay as they are.
  void SaveToFile(const std::string& path) const;

  void SetReadOnly(bool read_only);
  bool IsReadOnly() const;

 signals:
  // Emitted after every change of the lines, by the user or by a call (once per EndUpdate).
  void changed();

};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_H_
