#pragma once

#include <QDateTime>
#include <QString>

// One entry of a directory listing.
class UrlInfo
{
public:
    enum PermissionSpec {
        ReadOwner = 0400, WriteOwner = 0200, ExeOwner = 0100,
        ReadGroup = 0040, WriteGroup = 0020, ExeGroup = 0010,
        ReadOther = 0004, WriteOther = 0002, ExeOther = 0001
    };

    UrlInfo() = default;

    QString name() const { return m_name; }
    bool isValid() const { return m_valid; }
    bool isDir() const { return m_type == Type::Dir; }
    bool isFile() const { return m_type == Type::File; }
    bool isSymLink() const { return m_type == Type::SymLink; }
    QString symLinkTarget() const { return m_symLinkTarget; }
    // -1: the listing gave a size too large for 63 bits.
    qint64 size() const { return m_size; }
    // As the server printed it, in no time zone: held as Qt::UTC, so read
    // its date() and time() rather than taking it for an instant.
    QDateTime lastModified() const { return m_lastModified; }
    int permissions() const { return m_permissions; }
    QString owner() const { return m_owner; }
    QString group() const { return m_group; }

    void setName(const QString &name) { m_name = name; }
    void setValid(bool valid) { m_valid = valid; }
    void setDir(bool dir) { m_type = dir ? Type::Dir : Type::File; }
    void setFile(bool file) { m_type = file ? Type::File : Type::Dir; }
    void setSymLink(const QString &target) { m_type = Type::SymLink; m_symLinkTarget = target; }
    void setSize(qint64 size) { m_size = size; }
    void setLastModified(const QDateTime &when) { m_lastModified = when; }
    void setPermissions(int permissions) { m_permissions = permissions; }
    void setOwner(const QString &owner) { m_owner = owner; }
    void setGroup(const QString &group) { m_group = group; }

private:
    enum class Type { File, Dir, SymLink };

    QString m_name;
    bool m_valid = false;
    Type m_type = Type::File;
    QString m_symLinkTarget;
    qint64 m_size = 0;
    QDateTime m_lastModified;
    int m_permissions = 0;
    QString m_owner;
    QString m_group;
};
