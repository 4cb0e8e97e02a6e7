#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class fInput;
} // namespace Ui

namespace kalvora {

// fInput: a modal question with one text field. 決定 answers the text; every other way out
// (ｷｬﾝｾﾙ, Esc, the close box) answers the cancel value.
class InputBox : public QDialog {
    Q_OBJECT

public:
    explicit InputBox(QWidget* owner = nullptr);
    ~InputBox() override;

    // Fills the box and fits its height to the prompt.
    void Prepare(const QString& prompt, const QString& defaultText, const QString& cancelValue);

    QString Result() const { return m_result; }

    void done(int result) override;

private:
    std::unique_ptr<::Ui::fInput> m_ui;
    QString m_cancelValue;
    QString m_result;
};

} // namespace kalvora
