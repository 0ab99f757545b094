-- The recorder database as the web server sees it, for development, tests and the demo: every
-- table and column the server reads or writes, with the indexes a recorder installation has.
-- Written for the embedded engine with the recorder's SQL Server column types:
--   UNIQUEIDENTIFIER  lower-case 8-4-4-4-12 text, compared without case (COLLATE NOCASE)
--   BIT               0 or 1, read back as a boolean
--   DATETIME          'YYYY-MM-DD HH:MM:SS', read back as a date-time
-- New keys come from defaults that make version-4 GUID text, as NEWID() does on SQL Server.
--
-- Call tables and call-center message tables are found by name. OfflineCallInfo and
-- CallCenterMessage_1 below are also the templates from which further ones are made
-- (OfflineCallInfo_1403, CallCenterMessage_2, ...): same columns, same indexes.

-- Recorded calls. GregorianStartSaveDateTime is the start as the number yyyyMMddHHmmss.
CREATE TABLE OfflineCallInfo (
    CallID                     UNIQUEIDENTIFIER COLLATE NOCASE,
    GregorianStartSaveDateTime BIGINT,
    Duration                   INT,
    CallNumbers                NVARCHAR(50),
    CallerID                   NVARCHAR(50),
    CallType                   NVARCHAR(50),
    CardID                     INT,
    ChannelID                  INT,
    RecordServerID             INT,
    Played                     BIT,
    PhoneBookName              NVARCHAR(200),
    PhoneBookID                INT,
    FileName                   NVARCHAR(400),
    SaveType                   INT,
    LocationID                 UNIQUEIDENTIFIER COLLATE NOCASE,
    IsProcessed                INT,
    IsEncrypt                  INT,
    IsFax                      INT,
    SecurityCartablID          INT,
    CallCenterSubscriber       NVARCHAR(50),
    CallCenterCid              NVARCHAR(50),
    CallCenterTone             NVARCHAR(50)
);
CREATE INDEX IX_OfflineCallInfo_Start ON OfflineCallInfo (GregorianStartSaveDateTime);
CREATE INDEX IX_OfflineCallInfo_CallID ON OfflineCallInfo (CallID);
CREATE INDEX IX_OfflineCallInfo_Server ON OfflineCallInfo (RecordServerID);

-- Call-center messages decoded from the exchange's call log. StartDate is yyyyMMdd, StartTime
-- HHmmss without leading zeros.
CREATE TABLE CallCenterMessage_1 (
    MessageID    INT,
    PhoneBookname NVARCHAR(200),
    Co           NVARCHAR(20),
    RawMessage   NVARCHAR(400),
    Status       INT,
    StartDate    INT,
    StartTime    INT,
    Ext          NVARCHAR(20),
    Direction    INT,
    CallNumber   NVARCHAR(50),
    CallerID     NVARCHAR(50),
    Ring         INT,
    Duration     INT,
    IsInternal   BIT,
    IsTransfer   BIT,
    IsNotAnswer  BIT,
    RelatedID    INT,
    CallId       UNIQUEIDENTIFIER COLLATE NOCASE,
    Pals         INT,
    Comment      NVARCHAR(400),
    PhonebookId  INT,
    IsDeleted    INT
);
CREATE INDEX IX_CallCenterMessage_1_Start ON CallCenterMessage_1 (StartDate, StartTime);
CREATE INDEX IX_CallCenterMessage_1_Status ON CallCenterMessage_1 (Status);

-- The recorder's accounts. Password is the salted hash text; noActive NULL, 0 or 'False' means
-- active.
CREATE TABLE [User] (
    Id        INT,
    NickName  NVARCHAR(50) COLLATE NOCASE,
    VF_Id     UNIQUEIDENTIFIER COLLATE NOCASE,
    Password  NVARCHAR(200),
    noActive  BIT,
    FullName  NVARCHAR(100)
);
CREATE INDEX IX_User_NickName ON [User] (NickName);

-- Recorder servers. ServerID is assigned on insert (see the trigger below); call rows, cards
-- and channels refer to a server by it.
CREATE TABLE OfflineRecordServers (
    VF_Id               UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    ServerID            INT,
    ServerName          NVARCHAR(100),
    ServerIP            NVARCHAR(50),
    UserName            NVARCHAR(100),
    Password            NVARCHAR(400),
    OfflineProcessShare INT,
    IsActive            INT,
    iType               INT,
    THWPath             NVARCHAR(400),
    IsShadow            INT
);
CREATE UNIQUE INDEX IX_OfflineRecordServers_VF_Id ON OfflineRecordServers (VF_Id);
CREATE INDEX IX_OfflineRecordServers_ServerID ON OfflineRecordServers (ServerID);
-- Stands for the IDENTITY column of the recorder's table.
CREATE TRIGGER TR_OfflineRecordServers_ServerID AFTER INSERT ON OfflineRecordServers
WHEN NEW.ServerID IS NULL
BEGIN
    UPDATE OfflineRecordServers
       SET ServerID = (SELECT IFNULL(MAX(ServerID), 0) + 1 FROM OfflineRecordServers)
     WHERE rowid = NEW.rowid;
END;

-- Storage paths of recorder servers. Type 0 is the audio archive, 1 the final archive.
CREATE TABLE OfflineRecordServerPath (
    VF_Id                 UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    RecorderServerPointer UNIQUEIDENTIFIER COLLATE NOCASE,
    Path                  NVARCHAR(400),
    UserName              NVARCHAR(100),
    Password              NVARCHAR(400),
    Type                  INT,
    IsShadow              INT,
    IsActive              INT
);
CREATE INDEX IX_OfflineRecordServerPath_Server ON OfflineRecordServerPath (RecorderServerPointer);

-- Storage locations that call rows name by LocationID.
CREATE TABLE OfflinePath (
    VF_Id UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    Path  NVARCHAR(400)
);
CREATE UNIQUE INDEX IX_OfflinePath_VF_Id ON OfflinePath (VF_Id);

-- Telephony cards of the recorder servers.
CREATE TABLE OfflineCard (
    VF_Id          UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    CardID         INT,
    CardNum        NVARCHAR(20),
    RecordServerID INT,
    ChannelCount   INT
);

-- Recording channels.
CREATE TABLE OfflineChannel (
    VF_Id          UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    ChannelID      INT,
    ChannelNum     INT,
    Name           NVARCHAR(100),
    RecordServerID INT,
    CardID         INT,
    CallCenterCo   NVARCHAR(20),
    FaxDetection   BIT,
    MdcDetection   BIT,
    OutputFileType INT,
    AGC            INT
);
CREATE INDEX IX_OfflineChannel_ChannelID ON OfflineChannel (ChannelID);

-- Settings: installation-wide ones under Sequence 1 without RecordIdPointer; settings of one
-- configuration object carry the object's VF_Id in RecordIdPointer.
CREATE TABLE VF_GeneralSetting (
    VF_Id           UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    VFPointer       UNIQUEIDENTIFIER COLLATE NOCASE,
    RecordIdPointer UNIQUEIDENTIFIER COLLATE NOCASE,
    Sequence        INT,
    strValue        NVARCHAR(4000),
    intValue        INT
);
CREATE INDEX IX_VF_GeneralSetting_Pointer ON VF_GeneralSetting (VFPointer, Sequence);
CREATE INDEX IX_VF_GeneralSetting_Record ON VF_GeneralSetting (RecordIdPointer);

-- The framework's definitions: every setting key is the VF_Id of a row here, Data its label.
CREATE TABLE VakorFrameWork (
    VF_Id  UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL,
    Data   NVARCHAR(400),
    Parent UNIQUEIDENTIFIER COLLATE NOCASE
);
CREATE UNIQUE INDEX IX_VakorFrameWork_VF_Id ON VakorFrameWork (VF_Id);

-- The framework's cache, emptied by maintenance.
CREATE TABLE VF_VFCache (
    VF_Id      UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    CacheKey   NVARCHAR(200),
    CacheValue NVARCHAR(4000),
    LastUpdate DATETIME
);

-- Call-center inputs: a serial port of a computer, or a TCP port of the exchange.
CREATE TABLE CallCenterPhysicalLayer (
    VF_Id        UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    PortType     NVARCHAR(20),
    Port         NVARCHAR(100),
    ComputerName NVARCHAR(100)
);

-- Message patterns of a call-center input.
CREATE TABLE CallCenterFormat (
    VF_Id           UNIQUEIDENTIFIER COLLATE NOCASE NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    PhysicalLayerId UNIQUEIDENTIFIER COLLATE NOCASE,
    chPatternName   NVARCHAR(100),
    chPatternKey    NVARCHAR(100),
    chPatternFormat NVARCHAR(1000),
    chFilter        NVARCHAR(200),
    chTransfer      NVARCHAR(50),
    chInternal      NVARCHAR(50),
    chIsNotAnswer   NVARCHAR(50),
    chRowSpliter    NVARCHAR(10),
    iDirection      INT
);
CREATE INDEX IX_CallCenterFormat_Layer ON CallCenterFormat (PhysicalLayerId);

-- The phone book: persons (bC 0) and companies (bC 1), with further numbers in the second table.
CREATE TABLE tblIMS_CompanyPerson (
    iId          INT,
    chName       NVARCHAR(200),
    chPFName     NVARCHAR(200),
    bC           BIT,
    chMobile     NVARCHAR(50),
    chTel1       NVARCHAR(50),
    chTel2       NVARCHAR(50),
    chTel3       NVARCHAR(50),
    chTel4       NVARCHAR(50),
    chTel5       NVARCHAR(50),
    chTel6       NVARCHAR(50),
    chTel7       NVARCHAR(50),
    chTel8       NVARCHAR(50),
    chTel9       NVARCHAR(50),
    chTel10      NVARCHAR(50),
    chFax        NVARCHAR(50),
    chE_Mail     NVARCHAR(200),
    chWeb_Page   NVARCHAR(200),
    chPostalCode NVARCHAR(20),
    chAddress    NVARCHAR(400),
    chNote       NVARCHAR(1000),
    iDate        INT,
    bDelete      BIT
);
CREATE INDEX IX_tblIMS_CompanyPerson_Id ON tblIMS_CompanyPerson (iId);
CREATE INDEX IX_tblIMS_CompanyPerson_Name ON tblIMS_CompanyPerson (chName, iId);

CREATE TABLE tblIMS_CompanyPersonTell (
    iId   INT,
    iCPId INT,
    chTel NVARCHAR(50)
);
CREATE INDEX IX_tblIMS_CompanyPersonTell_Contact ON tblIMS_CompanyPersonTell (iCPId);

-- IMS version announcements; the largest iId of a project is the newest.
CREATE TABLE tblIMS_Version (
    iId           INTEGER PRIMARY KEY AUTOINCREMENT,
    chProjectName NVARCHAR(100),
    chVersion     NVARCHAR(50),
    chNewVerPath  NVARCHAR(400),
    chMsg         NVARCHAR(1000),
    chFilePath    NVARCHAR(400),
    chUserName    NVARCHAR(100),
    dtCreate      DATETIME DEFAULT (datetime('now', 'localtime'))
);
