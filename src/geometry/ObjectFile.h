// Object files: a shell in the system's own text format, read and written through
// AStream. The file is a comment line, a class keyword and the class's block.
#pragma once

class AStream;
class Point3;
class YShell;

// Writes the comment line and the shell's block; the stream's last result, -1 when
// the file cannot be opened.
int WriteObjectFile(YShell& shell, const char* path);
// Reads a shell. Without a shell the first keyword chooses the class and a new shell
// (reference count 0) is stored in `shell`; with one, that shell reads the block. A
// block whose faces or records do not fit its vertices is reported and dropped (a new
// shell is deleted, a given one emptied) and -1 returned; an unknown class is -1.
int ReadShell(const char* path, YShell*& shell);
// ReadShell for the object-file type code 3, -1 for any other code.
int ReadObjectFileByType(const char* path, int fileType, YShell*& shell);

// A block of count points, four to a line. Reading consumes only the two block
// characters: the points are left as they are.
int WritePointBlock(AStream& stream, int count, Point3* points);
// A shell from a plain text file: "V F n", then V lines "x y z", then F faces,
// each its vertex count followed by that many vertex numbers counted from 1.
// Null (reference count 0 otherwise) when the file cannot be opened or does not
// hold what its counts say; a list that names a missing vertex is reported.
YShell* ReadPointFaceFile(const char* path);
