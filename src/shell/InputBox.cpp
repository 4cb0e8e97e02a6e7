#include "shell/InputBox.h"

#include "shell/WindowRegistry.h"
#include "ui_InputBox.h"

namespace kalvora {
namespace {

constexpr int kWidth = 400;

QFont JapaneseFont(QFont font, const QString& family, const QString& installed)
{
    font.setFamilies({family, installed});
    font.setPointSize(12);
    return font;
}

} // namespace

InputBox::InputBox(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<::Ui::fInput>())
{
    m_ui->setupUi(this);
    m_ui->Label->setFont(JapaneseFont(m_ui->Label->font(), QStringLiteral("ＭＳ Ｐゴシック"),
                                      QStringLiteral("IPAPGothic")));
    m_ui->teText->setFont(JapaneseFont(m_ui->teText->font(), QStringLiteral("ＭＳ ゴシック"),
                                       QStringLiteral("IPAGothic")));
    connect(m_ui->comEnter, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->comCancel, &QPushButton::clicked, this, &QDialog::reject);
    WindowRegistry::Register(*this);
}

InputBox::~InputBox()
{
    WindowRegistry::Unregister(*this);
}

void InputBox::Prepare(const QString& prompt, const QString& defaultText,
                       const QString& cancelValue)
{
    m_ui->Label->setText(prompt);
    m_ui->teText->setText(defaultText);
    m_ui->teText->selectAll();
    m_ui->teText->setFocus();
    m_cancelValue = cancelValue;
    m_result = cancelValue;
    // The prompt wraps; the box grows downwards to show all of it.
    setFixedSize(kWidth, layout()->totalHeightForWidth(kWidth));
}

void InputBox::done(int result)
{
    m_result = result == QDialog::Accepted ? m_ui->teText->text() : m_cancelValue;
    QDialog::done(result);
}

} // namespace kalvora
