-- Header of the reference database: the program and the data version that
-- the program checks when it opens the file.
CREATE TABLE tblVelorMaudin (
  id_VelorMaudin INTEGER PRIMARY KEY autoincrement NOT NULL,
  KV_PROG NVARCHAR(50) NULL,
  KV_Version NVARCHAR(50) NULL,
  KV_ExeVersion NVARCHAR(50) NULL
);
INSERT INTO tblVelorMaudin (KV_PROG, KV_Version) VALUES ('KV-ARN', '5.1');
