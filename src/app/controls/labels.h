// Labels that size themselves to their captions, and counters named by the caption beside them.
#ifndef DRAVELLO_APP_CONTROLS_LABELS_H_
#define DRAVELLO_APP_CONTROLS_LABELS_H_

#include <QFont>
#include <QString>
#include <cstddef>

class QLabel;
class QWidget;

namespace dravello {

// A label at left, top that sizes itself to its caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  const QFont& font);

// Makes caption the label of counter (its buddy, which Qt's accessibility reports as a
// labelled-by relation) and names counter by the caption and the number it shows.
void LabelCounter(QLabel* caption, QLabel* counter);

// Shows count in a counter label, sized to its text. A labelled counter's accessible name is its
// caption's text and the count, e.g. "Records found: 12".
void SetCounter(QLabel* label, size_t count);

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_LABELS_H_
