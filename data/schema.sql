-- Tables of Master.dat. The working database copies the ten settings tables
-- (tblSetting without its Master-only columns). Tables carry no keys or
-- indexes: the logical keys are kept unique by the program's writers.
-- Flags are 0/1; texts default to '' (the empty text marks "not set").

-- One row per setting of the catalogue. The first 19 columns are the ones a
-- working database holds, in this order; the rest exist only here.
CREATE TABLE tblSetting (
    fldSetType   INTEGER DEFAULT 0,
    fldSetNo     INTEGER DEFAULT 0,
    fldOrder     INTEGER DEFAULT 0,
    fldKind      TEXT DEFAULT '',
    fldItem      TEXT DEFAULT '',
    fldValue     INTEGER DEFAULT 0,
    fldInputMode INTEGER DEFAULT 0,
    fldAddress   INTEGER DEFAULT 0,
    fldValCal    TEXT DEFAULT '',
    fldByte      INTEGER DEFAULT 0,
    fldShowStr   TEXT DEFAULT '',
    fldSelect1   TEXT DEFAULT '',
    fldSelect2   TEXT DEFAULT '',
    fldSelect3   TEXT DEFAULT '',
    fldSelect4   TEXT DEFAULT '',
    fldSelect5   TEXT DEFAULT '',
    fldMin       INTEGER DEFAULT 0,
    fldMax       INTEGER DEFAULT 0,
    fldToolTip   TEXT DEFAULT '',
    fldHint      TEXT DEFAULT '',
    fldInternal  INTEGER DEFAULT 0,
    fldCallRelay INTEGER DEFAULT 0,
    fldIsdnRelay INTEGER DEFAULT 0,
    fldExternal  INTEGER DEFAULT 0,
    fldL3PBX     INTEGER DEFAULT 0
);

-- One row per message channel 1-96.
CREATE TABLE tblMessage (
    fldCh          INTEGER DEFAULT 0,
    fldType        INTEGER DEFAULT 0,
    fldKind        TEXT DEFAULT '',
    fldName        TEXT DEFAULT '',
    fldComment     TEXT DEFAULT '',
    fldFileName    TEXT DEFAULT '',
    fldUse         INTEGER DEFAULT 0,
    fldUseTimer    INTEGER DEFAULT 0,
    fldNecessary   INTEGER DEFAULT 0,
    fldAnsTrans    INTEGER DEFAULT 0,
    fldAnsTree     INTEGER DEFAULT 0,
    fldTreeAnsOnly INTEGER DEFAULT 0,
    fldTransOnly   INTEGER DEFAULT 0,
    fldAnsOnly     INTEGER DEFAULT 0,
    fldOperation   INTEGER DEFAULT 0
);

-- Transfer groups: 1-5, 50, 100, 101-109, 111-199 (no multiples of 10).
CREATE TABLE tblGroup (
    fldGroupNo      INTEGER DEFAULT 0,
    fldGroupName    TEXT DEFAULT '',
    fldComment      TEXT DEFAULT '',
    fldMessage      INTEGER DEFAULT 0,
    fldAnsOnly      INTEGER DEFAULT 0,
    fldRegist       INTEGER DEFAULT 0,
    fldUse          INTEGER DEFAULT 0,
    fldError        INTEGER DEFAULT 0,
    fldSetInternal  INTEGER DEFAULT 0,
    fldSetExternal  INTEGER DEFAULT 0,
    fldSetCallRelay INTEGER DEFAULT 0,
    fldSetIsdnRelay INTEGER DEFAULT 0,
    fldNotSelect    INTEGER DEFAULT 0,
    fldMissSelect   INTEGER DEFAULT 0
);

-- The choices of a group (rows come and go).
CREATE TABLE tblGroupStep (
    fldGroupNo    INTEGER DEFAULT 0,
    fldSelectNo   TEXT DEFAULT '',
    fldTransNo    INTEGER DEFAULT 0,
    fldMsgCall    INTEGER DEFAULT 0,
    fldMsgArrival INTEGER DEFAULT 0
);

-- Destinations: 0 (disconnect), 1-50 pool, 101-105 transfer-only, 201-202
-- installation test.
CREATE TABLE tblTelephone (
    fldTelNo     INTEGER DEFAULT 0,
    fldName      TEXT DEFAULT '',
    fldComment   TEXT DEFAULT '',
    fldTelephone TEXT DEFAULT '',
    fldTelType   INTEGER DEFAULT 255,
    fldTalkGain  INTEGER DEFAULT 0,
    fldUse       INTEGER DEFAULT 0
);

-- Day patterns 0-30.
CREATE TABLE tblDayPattern (
    fldNo      INTEGER DEFAULT 0,
    fldName    TEXT DEFAULT '',
    fldComment TEXT DEFAULT '',
    fldStep    INTEGER DEFAULT 0,
    fldUse     INTEGER DEFAULT 0,
    fldError   INTEGER DEFAULT 0
);

-- Change points of the day patterns (rows come and go).
CREATE TABLE tblDayStep (
    fldPatternNo INTEGER DEFAULT 0,
    fldHour      INTEGER DEFAULT 0,
    fldMinute    INTEGER DEFAULT 0,
    fldComment   TEXT DEFAULT '',
    fldStepMode  INTEGER DEFAULT 0
);

-- Weekly base, 1 = Sunday.
CREATE TABLE tblBase (
    fldWeek    INTEGER DEFAULT 0,
    fldPattern INTEGER DEFAULT 0
);

-- Holidays: the holding row (0, 0), the national-holiday rule (0, 36) and
-- one row per holiday rule.
CREATE TABLE tblSyukujitu (
    fldMonth     INTEGER DEFAULT 0,
    fldDay       INTEGER DEFAULT 0,
    fldName      TEXT DEFAULT '',
    fldComment   TEXT DEFAULT '',
    fldSyukujitu INTEGER DEFAULT 255,
    fldMonday    INTEGER DEFAULT 255
);

-- Specific days.
CREATE TABLE tblYear (
    fldYear    INTEGER DEFAULT 0,
    fldMonth   INTEGER DEFAULT 0,
    fldDay     INTEGER DEFAULT 0,
    fldPattern INTEGER DEFAULT 0,
    fldComment TEXT DEFAULT ''
);

-- Card information rows and the message write plan of the card screen.
CREATE TABLE tblCard (
    fldNo        INTEGER DEFAULT 0,
    fldType      INTEGER DEFAULT 0,
    fldKind      TEXT DEFAULT '',
    fldItem      TEXT DEFAULT '',
    fldData      TEXT DEFAULT '',
    fldWriteData TEXT DEFAULT ''
);

-- The list of specific-day registrations (copied empty).
CREATE TABLE tblYearShow (
    fldNo       INTEGER DEFAULT 0,
    fldYear     INTEGER DEFAULT 0,
    fldMonth    INTEGER DEFAULT 0,
    fldDay      INTEGER DEFAULT 0,
    fldWeek     INTEGER DEFAULT 0,
    fldPattern  INTEGER DEFAULT 0,
    fldSchedule INTEGER DEFAULT 0,
    fldComment  TEXT DEFAULT ''
);

-- Program options, one row per item.
CREATE TABLE tblOption (
    fldOptionItem  TEXT DEFAULT '',
    fldOptionValue TEXT DEFAULT ''
);
