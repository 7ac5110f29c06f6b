#pragma once

// The modes a record card opens in; a listing panel asks for them too.
enum TovRecordMode { ovViewRecordMode = 0, ovNewRecordMode = 1, ovEditRecordMode = 2, ovCopyRecordMode = 3 };
