#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::qt {

// A song of the show with its attacca state: 0 plays when cued, 1 continues
// from the previous song, 2 is skipped.
struct SongListItem
{
    std::string songNumber;
    std::string songName;
    std::uint8_t attacca = 0;
};

// The rows of the song list, in song-number order.
class SongListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        SongNumberRole = Qt::UserRole + 1,
        StatusRole,
        SongNameRole,
    };

    explicit SongListModel(std::vector<SongListItem> items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<SongListItem>& Items() const { return items_; }
    void ResetItems(std::vector<SongListItem> items);
    // The first row of the song number, or -1.
    int FindRow(const std::string& songNumber) const;
    // Stores a row's state and reports the row as changed; false for a row
    // outside the list.
    bool SetAttacca(int row, std::uint8_t state);

    // "plays", "continue", "x"; empty for any other state.
    static QString StatusText(std::uint8_t state);

private:
    std::vector<SongListItem> items_;
};

} // namespace kivo::qt
