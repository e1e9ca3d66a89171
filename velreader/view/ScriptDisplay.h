#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

class ChapterTable;
class CViewTree;
class ScriptConverter;

// The script the open book is shown in: converts the pieces the view lays
// out (keeping the last few, which moving along a long chapter lays out
// again) and retitles the chapter tree a batch at a time from the event loop,
// so the first page is shown before thousands of titles are converted.
class ScriptDisplay final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptDisplay)

public:
    enum class Change { Same, Changed, Failed };

    explicit ScriptDisplay(QObject* parent = nullptr);
    ~ScriptDisplay() override;

    // The tree whose titles follow the script; may be null.
    void setTree(CViewTree* tree);

    // Shows through the OpenCC configuration `config` from now on (empty: as
    // written). Failed when it cannot be opened; nothing changes then.
    Change use(const QString& config);
    void clear();
    bool isConverting() const { return m_converter != nullptr; }
    // The configuration shown through; empty when none.
    QString config() const;

    // `text` as shown.
    QString displayed(const QString& text) const;
    // A text as shown turned into the book's own script; empty when the book
    // is shown as written or nothing turns it back.
    QString toBookScript(const QString& text) const;
    // The shown text of the piece of bytes [first, end), `text` as written.
    QString piece(qint32 first, qint32 end, const QString& text);

    // Retitles the tree from `chapters`, which must stay alive while it runs
    // (the open book's table).
    void retitle(const ChapterTable& chapters);
    // Converts the remaining titles now.
    void finishTitles();

    // Pieces kept converted.
    static constexpr size_t kKeptPieces = 6;

private:
    void retitleSome();

    std::shared_ptr<ScriptConverter> m_converter;
    QPointer<CViewTree> m_pTree;
    struct ConvertedPiece {
        std::pair<qint32, qint32> bytes;
        QString text;
    };
    std::vector<ConvertedPiece> m_convertedPieces;
    const ChapterTable* m_pChapters = nullptr;
    QTimer m_retitleTimer;
    int m_nRetitled = 0;  // chapter titles shown converted so far
};
