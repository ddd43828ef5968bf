#pragma once
// Windows beside the main window that show decrypted text of their own
// (earlier versions of a document and what changed since): the lock makes
// them let go of it, as the main window drops the text of its memo.

namespace zh {

class ShowsDocumentText {
public:
    // Wipes the text shown; the window stays open, covered by the lock.
    virtual void forgetDocumentText() = 0;

protected:
    ~ShowsDocumentText() = default;
};

// Every open window that shows document text forgets it (at the lock).
void ForgetDocumentTextInAllWindows();

}  // namespace zh
