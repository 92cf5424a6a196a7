/*
 * Keeps the directory's records in three indexes, by name, by number and in file order, and
 * converts them to and from their stored form. The indexes share the same record objects, and
 * add_file() is the one place that fills them, also when decoding. The encoder, the decoder and
 * the size computation must agree on the layout of a record.
 */
#include "document/NefmDir0.h"

NefmDir0::NefmDir0(const NefmDir0& other) : GPEnabled() {
  *this = other;
}

NefmDir0& NefmDir0::operator=(const NefmDir0& other) {
  if (this != &other) {
    name2file = other.name2file;
    num2file = other.num2file;
    list = other.list;
  }
  return *this;
}

void NefmDir0::clear() {
  name2file.empty();
  num2file.empty();
  list.empty();
}

void NefmDir0::add_file(const GString& name, int iff, int offset, int size) {
  if (name.search('/') >= 0) G_THROW("File name may not contain slashes.");
  GP<File> file = new File(name, iff, offset, size);
  // A repeated name replaces the earlier record in this map, while the list and the number map
  // keep both.
  name2file[name] = file;
  // The size is read before the append, so numbers start at 0 and follow the list order.
  num2file[list.size()] = file;
  list.append(file);
}

GP<NefmDir0::File> NefmDir0::get_file(const GString& name) const {
  GPosition pos = name2file.contains(name);
  return pos ? name2file[pos] : GP<File>();
}

GP<NefmDir0::File> NefmDir0::get_file(int number) const {
  GPosition pos = num2file.contains(number);
  return pos ? num2file[pos] : GP<File>();
}

void NefmDir0::encode(ByteStream& stream) const {
  stream.write16(static_cast<unsigned>(list.size()));
  for (GPosition pos = list.firstpos(); pos; ++pos) {
    const File& file = *list[pos];
    stream.writall(file.name.c_str(), file.name.length() + 1);
    stream.write8(file.iff);
    stream.write32(static_cast<unsigned>(file.offset));
    stream.write32(static_cast<unsigned>(file.size));
  }
}

void NefmDir0::decode(ByteStream& stream) {
  clear();
  int count = static_cast<int>(stream.read16());
  for (int i = 0; i < count; ++i) {
    GString name;
    char c;
    while (stream.read(&c, 1) == 1 && c) name += c;
    int iff = static_cast<int>(stream.read8());
    int offset = static_cast<int>(stream.read32());
    int size = static_cast<int>(stream.read32());
    add_file(name, iff, offset, size);
  }
}

int NefmDir0::get_size() const {
  // Two bytes hold the count; each record adds its name, a NUL, one kind byte and two 4-byte
  // fields. One file with a 7-letter name takes 2 + 7 + 10 = 19 bytes.
  long long size = 2;
  for (GPosition pos = list.firstpos(); pos; ++pos) size += list[pos]->name.length() + 10;
  return static_cast<int>(size);
}
