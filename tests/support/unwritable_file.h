#pragma once
// Settings files that cannot be written, as a user meets them: a read-only
// file, and a full disk; and one that cannot be read.

#include <QString>

namespace testsupport {

// A file this thread may not write, as a read-only settings file: its write
// bits are cleared for as long as the object lives. A test that runs as root,
// whom no mode stops, also gives up CAP_DAC_OVERRIDE meanwhile (reading goes
// on).
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  private:
    QString path_;
    unsigned mode_ = 0644;
    bool had_override_ = false;
};

// A file this thread may not read (nor write), as a settings file of
// another user's that a plain user meets: its mode is cleared for as long
// as the object lives. A test that runs as root also gives up
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH meanwhile.
class UnreadableFile {
  public:
    explicit UnreadableFile(const QString& path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

  private:
    QString path_;
    unsigned mode_ = 0644;
    bool had_override_ = false;
    bool had_read_search_ = false;
};

// A small file system of its own (tmpfs) mounted over a folder for as long
// as the object lives, with the files the folder held copied in. fill()
// takes its last free byte, so that every write there fails as on a full
// disk; make_room() gives the space back. Mounting needs root (in a
// container that lets it mount); elsewhere ok() is false and error() says
// why.
class FullFileSystem {
  public:
    explicit FullFileSystem(const QString& folder);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    void fill();
    void make_room();

  private:
    QString folder_;
    QString error_;
};

}  // namespace testsupport
