#include "QFolderSelectWidget.h"
#include "QImageButton.h"
#include "QLineEditEx.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <new>

QFolderSelectWidget::QFolderSelectWidget(QWidget* parent) : QWidget(parent)
{
    m_pBtn = new QImageButton(false);
    m_pEdit = new QLineEditEx(nullptr);
    m_pLayout = new QHBoxLayout;
    m_pBtn->SetBtnImage(QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtn.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtn.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtnhov.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/ComboBoxPathBtnDis.png"));
    m_pBtn->setFixedWidth(26);
    m_pEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pEdit->setFixedHeight(26);
    m_pLayout->addWidget(m_pEdit);
    m_pLayout->addWidget(m_pBtn);
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_pLayout);
    if (!connect(m_pBtn, SIGNAL(clicked()), this, SLOT(OnBtnSelectFolder())))
        throw std::bad_alloc();
}

QString QFolderSelectWidget::text()
{
    return m_pEdit ? m_pEdit->text() : QString();
}

void QFolderSelectWidget::setText(QString text)
{
    if (m_pEdit)
        m_pEdit->setText(text);
}

void QFolderSelectWidget::OnBtnSelectFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Directory"), text(),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!dir.isEmpty())
        setText(dir);
}
